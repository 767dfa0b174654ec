#pragma once

#include "huxgui_export.h"

#include <QCursor>

/*!
 * The suite's own mouse cursors for its viewing and measuring tools. Each
 * call builds the cursor anew; call from the GUI thread only.
 *
 * The tool cursors are drawn: a cross-hair whose centre is the hot spot, with
 * a small sign of the tool beside it.
 */
namespace hux {
namespace cursors {

HUXGUI_EXPORT QCursor hoverDragCursor();
HUXGUI_EXPORT QCursor hoverRotateCursor();
HUXGUI_EXPORT QCursor measureCursor();
HUXGUI_EXPORT QCursor textCursor();
HUXGUI_EXPORT QCursor pointCursor();
HUXGUI_EXPORT QCursor angleCursor();
HUXGUI_EXPORT QCursor ellipseCursor();
HUXGUI_EXPORT QCursor bboxCursor();
HUXGUI_EXPORT QCursor circleCursor();
HUXGUI_EXPORT QCursor cobbAngleCursor();

} // namespace cursors
} // namespace hux
