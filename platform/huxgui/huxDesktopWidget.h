#pragma once

#include "huxgui_export.h"

#include <QString>

class QWidget;

/*!
 * Desktop services and identity of the suite's programs.
 */
class HUXGUI_EXPORT huxDesktopWidget
{
public:
    //! Shows the widget's window above the others and gives it the focus; a
    //! minimized window is restored first. A null widget is ignored.
    static void raiseWidget(QWidget *widget);

    //! The name the program is known by inside the suite ("telvora-client");
    //! the application name until one is set.
    static void setInternalSoftwareName(const QString &name);
    static QString internalSoftwareName();

    //! The room this workstation stands in: the value of the framework's
    //! room option on the program's command line, else the machine's host name.
    static QString roomId();

    //! Where the programs ask for updates: the setting
    //! huxSettings::System::updateServerAddress; empty when none is configured.
    static QString updateServerAddress();

private:
    huxDesktopWidget() = delete;
};
