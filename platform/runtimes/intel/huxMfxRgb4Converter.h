#pragma once

#include "huxMfxImage.h"

// NV12 to RGB4 (B, G, R, A bytes) of the same size, as the video engine's
// colour conversion does it: BT.601 limited range, the chroma of each pixel
// interpolated by the cubic convolution filter (a = -0.6, libswscale's
// bicubic) from the chroma samples around it (each centred between the luma
// samples of its 2 x 2 block), rounded to the nearest value, alpha opaque.
// Fixed-point arithmetic, so the numbers are the same everywhere.
class huxMfxRgb4Converter
{
public:
    // NV12 to BGRA of one size, the destination aligned to whole pixels
    static bool accepts(const huxMfxImage &source, const huxMfxImage &destination);
    // false when accepts() does not hold
    static bool convert(const huxMfxImage &source, const huxMfxImage &destination);
};
