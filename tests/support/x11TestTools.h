#pragma once

#include "huxTestProgram.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace testSupport {

// Windows of the X server driven by xdotool and grabbed by xwd.

//! The first visible X window whose title matches the pattern, of the process
//! pid when given, on the display when given (else the test's own); 0 when
//! none came in time.
qulonglong waitForWindow(const QString &titlePattern, int timeoutMs, qint64 pid = 0,
                         const QString &display = QString());
//! The window's title; empty when it could not be read.
QString windowTitle(qulonglong window);
//! The window's size as the X server has it; invalid when it could not be read.
QSize windowSize(qulonglong window);
//! Presses a key in a window (focus moved there first); true when xdotool succeeded.
bool pressKey(qulonglong window, const QString &key);
/*!
 * A key held down in a window (focus moved there first) until release() or
 * the object's end, as a key that sticks: the X server repeats it while
 * whichever window has the focus gets the repeats.
 */
class heldKey
{
public:
    heldKey(qulonglong window, const QString &key);
    ~heldKey();
    bool isHeld() const { return m_held; }
    bool release();

private:
    Q_DISABLE_COPY(heldKey)
    QString m_key;
    bool m_held = false;
};
/*!
 * Presses key in the window until no window whose title matches is left: a
 * failure box of the client ignores a press as it comes up. False when one
 * is still there after timeoutMs.
 */
bool pressUntilClosed(qulonglong window, const QString &titlePattern, const QString &key,
                      int timeoutMs = 10000);
//! Types the text into a window (focus moved there first).
bool typeText(qulonglong window, const QString &text);
//! A click with the left button at a window position.
bool clickAt(qulonglong window, const QPoint &position);
//! Saves the window's picture as the X server shows it (xwd, converted by ffmpeg).
bool grabWindow(qulonglong window, const QString &pngPath);

/*!
 * An X server of the test's own (Xvfb, with GLX, 1280 x 1024), beside the
 * one the test runs on: for what a program keeps per display. The server
 * picks a free display number itself (as cmake/run-gl-test.sh does) and
 * ends with the object.
 */
class xvfbServer
{
public:
    //! False (with a test warning) when it did not come up within timeoutMs.
    bool start(int timeoutMs = 30000);
    //! ":N" once started.
    QString display() const { return m_display; }
    //! The first visible window of the process on this server; 0 when none came in time.
    qulonglong waitForWindowOf(qint64 pid, int timeoutMs) const;

private:
    huxTestProgram m_server;
    QString m_display;
};

} // namespace testSupport
