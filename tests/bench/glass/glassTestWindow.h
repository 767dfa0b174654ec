#pragma once

#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <memory>

/*!
 * A plain X window of the test's own, on a connection of its own, drawn
 * with the X server's own fills: what it shows changes only when the test
 * draws, never through the Qt event loop the probe runs while it waits.
 */
class glassTestWindow
{
public:
    glassTestWindow();
    ~glassTestWindow();
    glassTestWindow(const glassTestWindow &) = delete;
    glassTestWindow &operator=(const glassTestWindow &) = delete;

    //! Creates and maps a white window as large as the screen; false when
    //! the X server or the map did not come within timeoutMs.
    bool show(int timeoutMs);
    //! The window's id on the X server.
    unsigned long id() const;
    //! Its size; invalid before show().
    QSize size() const { return m_size; }
    //! Fills area of the window with the colour (0xRRGGBB) and waits until
    //! the X server has drawn it.
    void fill(const QRect &area, quint32 rgb);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
    QSize m_size;
};
