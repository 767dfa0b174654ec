#pragma once

#include "huxMfxImage.h"

#include <mfx/mfxstructures.h>

// Reading and locking the caller's system-memory surfaces.
namespace huxMfxSurface {

mfxU32 pitch(const mfxFrameData &data);

// The NV12 or RGB4 picture of a surface: the whole surface, or its crop
// rectangle. An invalid image when the planes are missing or too small.
huxMfxImage image(const mfxFrameSurface1 &surface);
huxMfxImage croppedImage(const mfxFrameSurface1 &surface);

bool cropFits(const mfxFrameInfo &info);

void lock(mfxFrameSurface1 *surface);
void unlock(mfxFrameSurface1 *surface);

} // namespace huxMfxSurface
