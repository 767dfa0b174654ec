#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QPoint>
#include <QRect>
#include <QString>

#include <chrono>
#include <memory>

/*!
 * A program's window on the X server as its user sees it, for timing input
 * to the screen: sends key presses and clicks with XTest, and watches the
 * window's pixels on the screen (the root window's, with MIT-SHM), woken by
 * the DAMAGE extension whenever anything draws into the window.
 *
 * Its own connection to the X server (DISPLAY), apart from Qt's. While it
 * waits it keeps the Qt event loop of the calling thread running, so that
 * the programs it watches can go on writing their output. Times are
 * std::chrono::steady_clock's, the monotonic clock the programs log with.
 */
class huxGlassProbe
{
public:
    using Clock = std::chrono::steady_clock;

    huxGlassProbe();
    ~huxGlassProbe();
    huxGlassProbe(const huxGlassProbe &) = delete;
    huxGlassProbe &operator=(const huxGlassProbe &) = delete;

    //! Connects to the X server; false, with *error, when it or an extension is missing.
    bool open(QString *error);
    /*!
     * Watches the window (its id on the X server): where it lies on the
     * screen, its damage, a shared-memory picture of its size. It gets the
     * input focus. False, with *error, when any of it fails.
     */
    bool attach(unsigned long window, QString *error);

    //! The window on the screen, in the root window's coordinates.
    QRect screenArea() const { return m_area; }
    //! The window's pixels on the screen now (32 bits each, rows top to bottom).
    bool grab(QByteArray *pixels);

    //! Presses and releases the key (an X key symbol name: "a", "BackSpace"); when it went.
    Clock::time_point pressKey(const char *keySymbol);
    //! Moves the pointer to a position of the window.
    void movePointer(const QPoint &inWindow);
    //! Presses and releases the first button where the pointer is; when it went.
    Clock::time_point click();
    //! Asks the window to close, as a window manager's close button does.
    void closeWindow();

    /*!
     * Forgets the damage reported so far; the next waits see only drawing
     * done from now on.
     */
    void forgetDamage();
    /*!
     * Waits until the window's pixels differ from before: true with the time
     * the drawing that changed them was reported; false when the deadline
     * passed first.
     */
    bool waitForChange(const QByteArray &before, const QDeadlineTimer &deadline,
                       Clock::time_point *changedAt);
    //! Waits until nothing drew into the window for quietMs; false when the deadline passed.
    bool waitForQuiet(int quietMs, const QDeadlineTimer &deadline);

private:
    struct Connection;
    //! The window's pixels on the screen into the shared-memory picture.
    bool readScreen();
    int sharedImageSize() const;
    //! The shared-memory picture holds pixels (as grab() gives them).
    bool screenEquals(const QByteArray &pixels) const;
    //! Reads the events that came; true when one reported damage (at *firstDamage).
    bool takeDamage(Clock::time_point *firstDamage);
    //! Runs the Qt events, then waits for the X server up to timeoutMs.
    void idle(int timeoutMs);

    std::unique_ptr<Connection> m_x;
    QRect m_area;
};
