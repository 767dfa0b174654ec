#pragma once

#include "huxgui_export.h"

class QWidget;

/*!
 * Desktop services for the suite's top-level windows.
 */
class HUXGUI_EXPORT huxDesktopWidget
{
public:
    //! Shows the widget's window above the others and gives it the focus; a
    //! minimized window is restored first. A null widget is ignored.
    static void raiseWidget(QWidget *widget);

private:
    huxDesktopWidget() = delete;
};
