#include "huxRgbToNv12.h"

#include <algorithm>

namespace {

using huxRgbToNv12::Channels;

inline float channel(quint32 pixel, int shift)
{
    return float((pixel >> shift) & 0xFF);
}

inline float lumaOf(quint32 pixel, Channels at)
{
    const float r = channel(pixel, at.red), g = channel(pixel, at.green),
                b = channel(pixel, at.blue);
    return 0.257f * r + 0.504f * g + 0.098f * b + 16.f;
}

inline float chromaUOf(quint32 pixel, Channels at)
{
    const float r = channel(pixel, at.red), g = channel(pixel, at.green),
                b = channel(pixel, at.blue);
    return -0.148f * r - 0.291f * g + 0.439f * b + 128.f;
}

inline double chromaVOf(quint32 pixel, Channels at)
{
    const float r = channel(pixel, at.red), g = channel(pixel, at.green),
                b = channel(pixel, at.blue);
    return 0.439f * r - 0.368f * g - 0.071 * b + 128.0;
}

// The V sum after one more pixel: added in double precision, kept in single.
inline float addChromaV(float sum, quint32 pixel, Channels at)
{
    return float(double(sum) + chromaVOf(pixel, at));
}

inline uchar clampToByte(float value)
{
    return static_cast<uchar>(std::min(std::max(value, 0.f), 255.f));
}

// Where the processor has AVX2 a copy of the loops uses it (chosen at load
// time, which GCC's sanitizer builds leave out: it runs before
// ThreadSanitizer's runtime is set up). The arithmetic is the same in both.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)                                \
    && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define HUX_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define HUX_PIXEL_LOOP
#endif

HUX_PIXEL_LOOP
void lumaRow(const quint32 *__restrict pixels, int width, Channels at, uchar *__restrict y)
{
    for (int x = 0; x < width; ++x)
        y[x] = clampToByte(lumaOf(pixels[x], at));
}

// the whole 2 x 2 blocks of a row pair, their pixels summed top left, top
// right, bottom left, bottom right
HUX_PIXEL_LOOP
void chromaRowPair(const quint32 *__restrict top, const quint32 *__restrict bottom, int blocks,
                   Channels at, uchar *__restrict uv)
{
    for (int block = 0; block < blocks; ++block) {
        const quint32 p00 = top[2 * block], p01 = top[2 * block + 1];
        const quint32 p10 = bottom[2 * block], p11 = bottom[2 * block + 1];
        const float u =
            chromaUOf(p00, at) + chromaUOf(p01, at) + chromaUOf(p10, at) + chromaUOf(p11, at);
        const float v = addChromaV(
            addChromaV(addChromaV(float(chromaVOf(p00, at)), p01, at), p10, at), p11, at);
        uv[2 * block] = clampToByte(u * 0.25f);
        uv[2 * block + 1] = clampToByte(v * 0.25f);
    }
}

// the whole 1 x 2 blocks of a last row alone
HUX_PIXEL_LOOP
void chromaRow(const quint32 *__restrict top, int blocks, Channels at, uchar *__restrict uv)
{
    for (int block = 0; block < blocks; ++block) {
        const quint32 p00 = top[2 * block], p01 = top[2 * block + 1];
        const float u = chromaUOf(p00, at) + chromaUOf(p01, at);
        const float v = addChromaV(float(chromaVOf(p00, at)), p01, at);
        uv[2 * block] = clampToByte(u * 0.25f);
        uv[2 * block + 1] = clampToByte(v * 0.25f);
    }
}

} // namespace

void huxRgbToNv12::convertRowPair(const quint32 *top, const quint32 *bottom, int width,
                                  Channels channels, uchar *yTop, uchar *yBottom, uchar *uvRow)
{
    // A sum starts at zero: 0 + U is U, and 0 + V rounded to single precision
    // is V rounded, so the first pixel of a block is taken as it is.
    lumaRow(top, width, channels, yTop);
    if (bottom) {
        lumaRow(bottom, width, channels, yBottom);
        chromaRowPair(top, bottom, width / 2, channels, uvRow);
    } else {
        chromaRow(top, width / 2, channels, uvRow);
    }
    if (width % 2) {
        // the last column: a block of one or two pixels
        const int x = width - 1;
        float u = chromaUOf(top[x], channels);
        float v = float(chromaVOf(top[x], channels));
        if (bottom) {
            u += chromaUOf(bottom[x], channels);
            v = addChromaV(v, bottom[x], channels);
        }
        uvRow[x] = clampToByte(u * 0.25f);
        uvRow[x + 1] = clampToByte(v * 0.25f);
    }
}
