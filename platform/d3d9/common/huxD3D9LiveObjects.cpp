#include "huxD3D9LiveObjects.h"

#include <QAtomicInt>

namespace {
QAtomicInt liveObjects;
}

void huxD3D9LiveObjects::added()
{
    liveObjects.ref();
}

void huxD3D9LiveObjects::removed()
{
    liveObjects.deref();
}

int huxD3D9LiveObjects::count()
{
    return liveObjects.loadAcquire();
}
