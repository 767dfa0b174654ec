#include "huxMfxRgb4Converter.h"

#include "huxMfxRowBands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Fixed point with 12 fractional bits. Interpolated chroma carries 4
// fractional bits (sixteen times the sample), so its coefficients are
// scaled down by 16.
constexpr int fractionBits = 12;
constexpr int16_t lumaScale = 4769; // 255 / 219 = 1.164383
constexpr int16_t redFromV = 409; // 1.596027 / 16
constexpr int16_t greenFromU = 100; // 0.391762 / 16
constexpr int16_t greenFromV = 208; // 0.812968 / 16
constexpr int16_t blueFromU = 516; // 2.017232 / 16
constexpr int chromaZero = 128 * 16;
// rows worth a thread of their own
constexpr int minimumRowsPerBand = 64;

// The cubic convolution filter (a = -0.6) for a sample a quarter of a chroma
// step before a chroma sample: the weights of the chroma samples at -2, -1,
// 0 and +1 from it, in 256ths. Mirrored for a quarter step after.
constexpr int taps[4] = { -7, 62, 223, -22 };

inline uint8_t clampToByte(int value)
{
    return static_cast<uint8_t>(std::min(std::max(value, 0), 255));
}

// One output row's chroma, sixteen times the interpolated sample.
class chromaRow
{
    const int m_chromaWidth;

public:
    explicit chromaRow(int width)
        : m_chromaWidth((width + 1) / 2)
        , u(size_t(2 * m_chromaWidth))
        , v(size_t(2 * m_chromaWidth))
        , m_verticalU(size_t(m_chromaWidth) + 4)
        , m_verticalV(size_t(m_chromaWidth) + 4)
    { }

    // rows: the four chroma rows around the output row, in the order of taps
    void interpolate(const uint8_t *const rows[4])
    {
        const uint8_t *__restrict r0 = rows[0];
        const uint8_t *__restrict r1 = rows[1];
        const uint8_t *__restrict r2 = rows[2];
        const uint8_t *__restrict r3 = rows[3];
        int32_t *__restrict tu = m_verticalU.data() + 2;
        int32_t *__restrict tv = m_verticalV.data() + 2;
        for (int j = 0; j < m_chromaWidth; ++j) {
            tu[j] = taps[0] * r0[2 * j] + taps[1] * r1[2 * j] + taps[2] * r2[2 * j]
                + taps[3] * r3[2 * j];
            tv[j] = taps[0] * r0[2 * j + 1] + taps[1] * r1[2 * j + 1] + taps[2] * r2[2 * j + 1]
                + taps[3] * r3[2 * j + 1];
        }
        // the edge samples stand for the missing neighbours
        tu[-2] = tu[-1] = tu[0];
        tv[-2] = tv[-1] = tv[0];
        tu[m_chromaWidth] = tu[m_chromaWidth + 1] = tu[m_chromaWidth - 1];
        tv[m_chromaWidth] = tv[m_chromaWidth + 1] = tv[m_chromaWidth - 1];
        horizontal(m_verticalU.data(), u.data());
        horizontal(m_verticalV.data(), v.data());
    }

    std::vector<int16_t> u, v;

private:
    // the 256ths of the vertical pass times the 256ths of this one: 65536ths,
    // rounded to 16ths
    void horizontal(const int32_t *__restrict padded, int16_t *__restrict full) const
    {
        constexpr int half = 1 << 11;
        for (int j = 0; j < m_chromaWidth; ++j) {
            const int32_t *c = padded + j; // c[2] is chroma sample j
            full[2 * j] = int16_t(
                (taps[0] * c[0] + taps[1] * c[1] + taps[2] * c[2] + taps[3] * c[3] + half) >> 12);
            full[2 * j + 1] = int16_t(
                (taps[3] * c[1] + taps[2] * c[2] + taps[1] * c[3] + taps[0] * c[4] + half) >> 12);
        }
    }

    std::vector<int32_t> m_verticalU, m_verticalV; // two samples of padding on each side
};

// B, G, R, A in memory order as one 32-bit word, so that a row is written in
// whole pixels
inline uint32_t rgb4Pixel(uint32_t blue, uint32_t green, uint32_t red)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return blue | green << 8 | red << 16 | 0xFF000000u;
#else
    return blue << 24 | green << 16 | red << 8 | 0xFFu;
#endif
}

void convertPixels(const uint8_t *__restrict luma, const int16_t *__restrict u,
                   const int16_t *__restrict v, int width, uint8_t *__restrict bgra)
{
    constexpr int half = 1 << (fractionBits - 1);
    uint32_t *__restrict pixels = reinterpret_cast<uint32_t *>(bgra);
    for (int x = 0; x < width; ++x) {
        const int16_t y = int16_t(luma[x] - 16);
        const int16_t d = int16_t(u[x] - chromaZero);
        const int16_t e = int16_t(v[x] - chromaZero);
        const int scaledLuma = y * lumaScale + half;
        pixels[x] =
            rgb4Pixel(clampToByte((scaledLuma + blueFromU * d) >> fractionBits),
                      clampToByte((scaledLuma - greenFromU * d - greenFromV * e) >> fractionBits),
                      clampToByte((scaledLuma + redFromV * e) >> fractionBits));
    }
}

// The pixel loops are written for the vectoriser; where the processor has
// AVX2 a copy of them uses it (chosen at load time, which GCC's sanitizer
// builds leave out: it runs before ThreadSanitizer's runtime is set up).
// Integer arithmetic gives the same numbers on every processor.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) \
    && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
void convertRows(const huxMfxImage &source, const huxMfxImage &destination, int firstRow,
                 int endRow)
{
    const int lastChromaRow = (source.height + 1) / 2 - 1;
    auto chromaLine = [&](int row) {
        return source.planes[1]
            + size_t(std::min(std::max(row, 0), lastChromaRow)) * size_t(source.strides[1]);
    };
    chromaRow chroma(source.width);
    for (int row = firstRow; row < endRow; ++row) {
        // chroma samples sit midway between two luma rows: an even row lies a
        // quarter of a chroma step before its chroma row, an odd one after
        const int k = row / 2;
        const uint8_t *rows[4];
        for (int t = 0; t < 4; ++t)
            rows[t] = row % 2 ? chromaLine(k + 2 - t) : chromaLine(k - 2 + t);
        chroma.interpolate(rows);
        convertPixels(source.planes[0] + size_t(row) * size_t(source.strides[0]), chroma.u.data(),
                      chroma.v.data(), source.width,
                      destination.planes[0] + size_t(row) * size_t(destination.strides[0]));
    }
}

} // namespace

bool huxMfxRgb4Converter::accepts(const huxMfxImage &source, const huxMfxImage &destination)
{
    return source.isValid() && destination.isValid() && source.format == AV_PIX_FMT_NV12
        && destination.format == AV_PIX_FMT_BGRA && source.planes[1]
        && source.width == destination.width
        && source.height == destination.height
        // whole pixels are written as 32-bit words
        && reinterpret_cast<uintptr_t>(destination.planes[0]) % alignof(uint32_t) == 0
        && destination.strides[0] % alignof(uint32_t) == 0;
}

bool huxMfxRgb4Converter::convert(const huxMfxImage &source, const huxMfxImage &destination)
{
    if (!accepts(source, destination))
        return false;
    // every row is converted from the source alone: bands of rows go side by side
    huxMfxRowBands::run(source.height, minimumRowsPerBand,
                        [&](int first, int end) { convertRows(source, destination, first, end); });
    return true;
}
