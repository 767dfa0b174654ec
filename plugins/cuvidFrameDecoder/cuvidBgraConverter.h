#pragma once

/*!
 * Converts NV12 rows into packed B, G, R, 255 pixels on the CPU, with the
 * BT.601 limited-range coefficients of huxAbstractVideoDecoder::yuv420ToImage()
 * and the very same single-precision steps, so both give the same bytes:
 *
 *     c = (Y - 16) * 1.164, d = U - 128, e = V - 128
 *     R = c + 1.596 e, G = c - 0.813 e - 0.391 d, B = c + 2.018 d
 *
 * each clamped to 0..255 and truncated. Four pixels (two U, V pairs) are
 * converted a step, with SSE2 where the processor has it (every x86-64 one).
 */
namespace cuvidBgraConverter {

//! Converts width pixels: luma holds width bytes, chroma the row's U, V pairs.
void convertRow(const unsigned char *luma, const unsigned char *chroma, unsigned int width,
                unsigned char *destination);

} // namespace cuvidBgraConverter
