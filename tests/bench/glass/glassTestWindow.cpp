#include "glassTestWindow.h"

#include <QDeadlineTimer>

#include <poll.h>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct glassTestWindow::Connection
{
    Display *display = nullptr;
    Window window = 0;
    GC gc = nullptr;

    ~Connection()
    {
        if (!display)
            return;
        if (gc)
            XFreeGC(display, gc);
        if (window)
            XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

glassTestWindow::glassTestWindow() = default;

glassTestWindow::~glassTestWindow() = default;

bool glassTestWindow::show(int timeoutMs)
{
    m_x = std::make_unique<Connection>();
    m_x->display = XOpenDisplay(nullptr);
    if (!m_x->display)
        return false;
    Display *display = m_x->display;
    const int screen = DefaultScreen(display);
    m_size = QSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
    m_x->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                      unsigned(m_size.width()), unsigned(m_size.height()), 0,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
    // no window manager: the window stays where it was put
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, m_x->window, CWOverrideRedirect, &attributes);
    XSelectInput(display, m_x->window, ExposureMask);
    m_x->gc = XCreateGC(display, m_x->window, 0, nullptr);
    XMapWindow(display, m_x->window);
    XFlush(display);

    // mapped once its first expose came
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose) {
                XSync(display, False);
                return true;
            }
        }
        pollfd connection { ConnectionNumber(display), POLLIN, 0 };
        poll(&connection, 1, int(qBound<qint64>(1, deadline.remainingTime(), 100)));
    }
    return false;
}

unsigned long glassTestWindow::id() const
{
    return m_x ? m_x->window : 0;
}

void glassTestWindow::fill(const QRect &area, quint32 rgb)
{
    // a 24-bit TrueColor screen: the pixel is the colour's bytes
    XSetForeground(m_x->display, m_x->gc, rgb & 0xffffffu);
    XFillRectangle(m_x->display, m_x->window, m_x->gc, area.x(), area.y(), unsigned(area.width()),
                   unsigned(area.height()));
    XSync(m_x->display, False);
}
