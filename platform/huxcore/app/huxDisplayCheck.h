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
     * its windows, in one line for its log, with what to do about it under
     * the window system it asked for; empty when a display is reachable.
     * Called before the application object exists, whose window system
     * would otherwise abort the program.
     */
    static QString
    startRefusal(const QStringList &arguments, int timeoutMs,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    /*!
     * The display a program with this environment (see programEnvironment())
     * shows its windows on, as a name for what is kept per display: the X
     * display without its screen (":0" for ":0.1" and "unix:0", "host:10"),
     * the Wayland display ("wayland-0" unless WAYLAND_DISPLAY names another),
     * or the platform's name for a platform that needs no display
     * ("offscreen"). Empty when the X display is not set. Not made safe for a
     * file name.
     */
    static QString displayName(const QProcessEnvironment &environment);

private:
    huxDisplayCheck() = delete;
};
