#pragma once

#include "huxcore_export.h"

#include <QProcessEnvironment>
#include <QString>

/*!
 * Tells whether a program that shows windows will find a display.
 *
 * With Qt's default platform (X11, "xcb") or Wayland a program ends at its
 * start, with Qt's message over several lines and an abort, when no display
 * answers. A program (or a broker for the programs it starts, which inherit
 * its environment) asks first, from QT_QPA_PLATFORM, DISPLAY and
 * WAYLAND_DISPLAY, and by connecting to the display's socket, and can then
 * say so in one line. A platform that needs no display (offscreen, ...)
 * needs no check; an X display on a host known only by name is not looked up
 * (a name look-up has no deadline) and counts as reachable.
 */
class HUXCORE_EXPORT huxDisplayCheck
{
public:
    //! Why no display is reachable with this environment, in words for the
    //! log ("DISPLAY is not set", ...); empty when one is. A TCP display gets
    //! timeoutMs to answer.
    static QString unreachableReason(const QProcessEnvironment &environment, int timeoutMs);

    /*!
     * The environment as the program's window system will see it: Qt's own
     * options on the command line ("-platform", "-display", with one or two
     * dashes, the value next or after "=") win over QT_QPA_PLATFORM and DISPLAY.
     */
    static QProcessEnvironment programEnvironment(const QStringList &arguments,
                                                  const QProcessEnvironment &environment);

    /*!
     * Why the program started with arguments (the program first) cannot show
     * its windows, in one line for its log; empty when a display is
     * reachable. Called before the application object exists, whose window
     * system would otherwise abort the program.
     */
    static QString startRefusal(const QStringList &arguments, int timeoutMs);

private:
    huxDisplayCheck() = delete;
};
