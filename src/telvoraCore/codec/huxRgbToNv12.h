#pragma once

#include <QtGlobal>

/*!
 * The pixel loops of huxAbstractVideoEncoder::imageToYuv420(): 32-bit pixels
 * (R, G, B at the bit positions Channels gives, alpha ignored) to the Y bytes
 * of their rows and the U, V pairs of their 2 x 2 blocks.
 *
 * The arithmetic is single-precision floating point except for the blue term
 * of V, which is added in double precision, and the truncated results depend
 * on that: every expression keeps its exact order, the V sum is rounded to
 * single precision after each pixel, and a block's sums are multiplied by 0.25
 * whatever the number of pixels in it. The loops are written for the
 * vectoriser, which keeps IEEE arithmetic as it stands (no contraction, no
 * reordering), so every processor gives the same bytes.
 */
namespace huxRgbToNv12 {

//! Where a pixel's red, green and blue bytes start in its 32-bit word.
struct Channels
{
    int red;
    int green;
    int blue;
};

//! QImage::Format_ARGB32's words: R, G, B in bits 16..23, 8..15 and 0..7.
constexpr Channels argb32Channels()
{
    return { 16, 8, 0 };
}

//! QImage::Format_RGBA8888's R, G, B, A bytes read as a word of this processor.
constexpr Channels rgba8888Channels()
{
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? Channels { 0, 8, 16 } : Channels { 24, 16, 8 };
}

//! One image row pair (bottom null for a last row alone) into its Y rows and
//! one UV row of width rounded up to even bytes.
void convertRowPair(const quint32 *top, const quint32 *bottom, int width, Channels channels,
                    uchar *yTop, uchar *yBottom, uchar *uvRow);

} // namespace huxRgbToNv12
