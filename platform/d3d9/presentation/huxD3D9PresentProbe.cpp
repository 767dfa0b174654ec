#include "huxD3D9PresentProbe.h"

#include <QAtomicInt>

namespace {
QAtomicInt presentations;
// set and called in the GUI thread only, as Present() runs there
huxD3D9PresentProbe::Observer presentObserver = nullptr;
void *presentObserverContext = nullptr;
} // namespace

void huxD3D9PresentProbe::presenting()
{
    presentations.ref();
    if (presentObserver)
        presentObserver(presentObserverContext);
}

int huxD3D9PresentProbe::count()
{
    return presentations.loadAcquire();
}

void huxD3D9PresentProbe::setObserver(Observer observer, void *context)
{
    presentObserver = observer;
    presentObserverContext = context;
}
