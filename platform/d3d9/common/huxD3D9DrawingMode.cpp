#include "huxD3D9DrawingMode.h"

#include <QAtomicInt>

namespace {
QAtomicInt perPixel;
} // namespace

bool huxD3D9DrawingMode::perPixelOnly()
{
    return perPixel.loadRelaxed() != 0;
}

void huxD3D9DrawingMode::setPerPixelOnly(bool on)
{
    perPixel.storeRelaxed(on ? 1 : 0);
}
