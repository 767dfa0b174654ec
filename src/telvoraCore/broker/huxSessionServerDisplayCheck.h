#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QProcessEnvironment>
#include <QString>

/*!
 * Tells whether the session servers a broker starts will find a display.
 *
 * Session servers show the window they serve: with Qt's default platform
 * (X11, "xcb") or Wayland they end at their start when no display answers.
 * They inherit the broker's environment, so the broker can tell at its own
 * start: from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, and by
 * connecting to the display's socket. A platform that needs no display
 * (offscreen, ...) needs no check; an X display on a host known only by name
 * is not looked up (a name look-up has no deadline) and counts as reachable.
 */
class TELVORACORE_TEST_EXPORT huxSessionServerDisplayCheck
{
public:
    //! Why no display is reachable with this environment, in words for the
    //! log ("DISPLAY is not set", ...); empty when one is. A TCP display gets
    //! timeoutMs to answer.
    static QString unreachableReason(const QProcessEnvironment &environment, int timeoutMs);

private:
    huxSessionServerDisplayCheck() = delete;
};
