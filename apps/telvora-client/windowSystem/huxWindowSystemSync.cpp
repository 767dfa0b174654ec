#include "huxWindowSystemSync.h"

#include <QX11Info>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: last.
#include <X11/Xlib.h>

void huxWaitForWindowSystem()
{
    if (QX11Info::isPlatformX11())
        XSync(QX11Info::display(), False);
}
