#include "huxGlassProbe.h"

#include <QCoreApplication>

#include <cstring>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

// With no damage reported, the pixels are looked at this often all the same.
constexpr int UnpromptedGrabMs = 50;

// The window may go at any time (the client ends): a request that names it
// then fails, which Xlib's default handler would end this program for.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

struct huxGlassProbe::Connection
{
    Display *display = nullptr;
    Window window = 0;
    Damage damage = 0;
    int damageEventBase = 0;
    XImage *image = nullptr;
    XShmSegmentInfo segment {};
    bool segmentAttached = false;

    ~Connection()
    {
        if (!display)
            return;
        if (damage)
            XDamageDestroy(display, damage);
        if (segmentAttached)
            XShmDetach(display, &segment);
        if (image) {
            image->data = nullptr; // the segment's, detached below
            XDestroyImage(image);
        }
        if (segment.shmaddr)
            shmdt(segment.shmaddr);
        XCloseDisplay(display);
    }
};

huxGlassProbe::huxGlassProbe() = default;

huxGlassProbe::~huxGlassProbe() = default;

bool huxGlassProbe::open(QString *error)
{
    XSetErrorHandler(ignoreError);
    m_x = std::make_unique<Connection>();
    m_x->display = XOpenDisplay(nullptr);
    if (!m_x->display) {
        *error = QStringLiteral("cannot open the X display");
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_x->display, &eventBase, &errorBase, &major, &minor)) {
        *error = QStringLiteral("the X server has no XTEST extension");
        return false;
    }
    if (!XShmQueryExtension(m_x->display)) {
        *error = QStringLiteral("the X server has no MIT-SHM extension");
        return false;
    }
    if (!XDamageQueryExtension(m_x->display, &m_x->damageEventBase, &errorBase)) {
        *error = QStringLiteral("the X server has no DAMAGE extension");
        return false;
    }
    return true;
}

bool huxGlassProbe::attach(unsigned long window, QString *error)
{
    Display *display = m_x->display;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, Window(window), &attributes)) {
        *error = QStringLiteral("the window %1 does not exist").arg(window);
        return false;
    }
    const Window root = DefaultRootWindow(display);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, Window(window), root, 0, 0, &x, &y, &child);
    m_area = QRect(x, y, attributes.width, attributes.height);
    const QRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                       DisplayHeight(display, DefaultScreen(display)));
    if (!screen.contains(m_area)) {
        *error = QStringLiteral("the window lies partly off the screen");
        return false;
    }
    m_x->window = Window(window);

    Visual *visual = DefaultVisual(display, DefaultScreen(display));
    const int depth = DefaultDepth(display, DefaultScreen(display));
    m_x->image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &m_x->segment,
                                 unsigned(m_area.width()), unsigned(m_area.height()));
    if (!m_x->image || m_x->image->bits_per_pixel != 32) {
        *error = QStringLiteral("the screen has no 32-bit pixels");
        return false;
    }
    m_x->segment.shmid =
        shmget(IPC_PRIVATE, size_t(m_x->image->bytes_per_line) * size_t(m_x->image->height),
               IPC_CREAT | 0600);
    if (m_x->segment.shmid < 0) {
        *error = QStringLiteral("no shared memory for the window's pixels");
        return false;
    }
    m_x->segment.shmaddr = static_cast<char *>(shmat(m_x->segment.shmid, nullptr, 0));
    // removed once both sides are attached (or, failing that, now)
    shmctl(m_x->segment.shmid, IPC_RMID, nullptr);
    if (m_x->segment.shmaddr == reinterpret_cast<char *>(-1)) {
        m_x->segment.shmaddr = nullptr;
        *error = QStringLiteral("the shared memory cannot be attached");
        return false;
    }
    m_x->image->data = m_x->segment.shmaddr;
    m_x->segment.readOnly = False;
    if (!XShmAttach(display, &m_x->segment)) {
        *error = QStringLiteral("the X server cannot attach the shared memory");
        return false;
    }
    m_x->segmentAttached = true;

    m_x->damage = XDamageCreate(display, Window(window), XDamageReportNonEmpty);
    XSetInputFocus(display, Window(window), RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    forgetDamage();
    return true;
}

bool huxGlassProbe::grab(QByteArray *pixels)
{
    if (!readScreen())
        return false;
    const int size = sharedImageSize();
    if (pixels->size() != size)
        pixels->resize(size);
    std::memcpy(pixels->data(), m_x->image->data, size_t(size));
    return true;
}

bool huxGlassProbe::readScreen()
{
    return XShmGetImage(m_x->display, DefaultRootWindow(m_x->display), m_x->image, m_area.x(),
                        m_area.y(), AllPlanes);
}

int huxGlassProbe::sharedImageSize() const
{
    return m_x->image->bytes_per_line * m_x->image->height;
}

bool huxGlassProbe::screenEquals(const QByteArray &pixels) const
{
    const int size = sharedImageSize();
    return pixels.size() == size
        && std::memcmp(pixels.constData(), m_x->image->data, size_t(size)) == 0;
}

huxGlassProbe::Clock::time_point huxGlassProbe::pressKey(const char *keySymbol)
{
    Display *display = m_x->display;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keySymbol));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    const Clock::time_point sent = Clock::now();
    XFlush(display);
    return sent;
}

void huxGlassProbe::movePointer(const QPoint &inWindow)
{
    const QPoint onScreen = m_area.topLeft() + inWindow;
    XTestFakeMotionEvent(m_x->display, DefaultScreen(m_x->display), onScreen.x(), onScreen.y(),
                         CurrentTime);
    XFlush(m_x->display);
}

huxGlassProbe::Clock::time_point huxGlassProbe::click()
{
    Display *display = m_x->display;
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    const Clock::time_point sent = Clock::now();
    XFlush(display);
    return sent;
}

void huxGlassProbe::closeWindow()
{
    Display *display = m_x->display;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_x->window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, m_x->window, False, NoEventMask, &event);
    XFlush(display);
}

bool huxGlassProbe::takeDamage(Clock::time_point *firstDamage)
{
    bool damaged = false;
    while (XPending(m_x->display)) {
        XEvent event;
        XNextEvent(m_x->display, &event);
        if (event.type != m_x->damageEventBase + XDamageNotify)
            continue;
        if (!damaged)
            *firstDamage = Clock::now();
        damaged = true;
        // reported again only once drawn into anew
        XDamageSubtract(m_x->display, m_x->damage, 0, 0);
    }
    return damaged;
}

void huxGlassProbe::forgetDamage()
{
    XSync(m_x->display, False);
    Clock::time_point ignored;
    takeDamage(&ignored);
}

void huxGlassProbe::idle(int timeoutMs)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    pollfd connection { ConnectionNumber(m_x->display), POLLIN, 0 };
    if (!XPending(m_x->display))
        poll(&connection, 1, timeoutMs);
}

bool huxGlassProbe::waitForChange(const QByteArray &before, const QDeadlineTimer &deadline,
                                  Clock::time_point *changedAt)
{
    // The pixels are compared where the X server put them. A copy into memory
    // of the wait's own had the kernel map and clear 8 MB at 1920x1080 (some
    // 2,000 page faults) in the first look of every wait, the one at
    // UnpromptedGrabMs when the answer came later: on a busy machine that
    // look took 50 to 170 ms, and the damage of the answer, drawn meanwhile,
    // was read only after it, so that the input's time ended that much late.
    Clock::time_point lastGrab = Clock::now();
    for (;;) {
        Clock::time_point damaged;
        const bool wasDamaged = takeDamage(&damaged);
        const Clock::time_point current = Clock::now();
        if (wasDamaged || current - lastGrab >= std::chrono::milliseconds(UnpromptedGrabMs)) {
            lastGrab = current;
            if (!readScreen())
                return false;
            if (!screenEquals(before)) {
                *changedAt = wasDamaged ? damaged : current;
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        idle(1);
    }
}

bool huxGlassProbe::waitForQuiet(int quietMs, const QDeadlineTimer &deadline)
{
    Clock::time_point lastDamage = Clock::now();
    for (;;) {
        Clock::time_point damaged;
        if (takeDamage(&damaged))
            lastDamage = damaged;
        if (Clock::now() - lastDamage >= std::chrono::milliseconds(quietMs))
            return true;
        if (deadline.hasExpired())
            return false;
        idle(5);
    }
}
