#include "cuvidBgraConverter.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// the pixels are written as 32-bit words 0xAARRGGBB: B, G, R, A in memory
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "B, G, R, A words need a little-endian machine");

namespace {

inline std::uint32_t clampToByte(float value)
{
    return std::uint32_t(int(std::min(std::max(value, 0.f), 255.f)));
}

// count (1 or 2) pixels sharing the U, V pair at chroma
void convertPair(const unsigned char *luma, const unsigned char *chroma, unsigned int count,
                 unsigned char *destination)
{
    const float d = float(int(chroma[0]) - 128);
    const float e = float(int(chroma[1]) - 128);
    for (unsigned int i = 0; i < count; ++i) {
        const float c = float(int(luma[i]) - 16) * 1.164f;
        const std::uint32_t pixel = 0xFF000000u | clampToByte(c + 1.596f * e) << 16
            | clampToByte(c - 0.813f * e - 0.391f * d) << 8 | clampToByte(c + 2.018f * d);
        std::memcpy(destination + 4 * i, &pixel, sizeof pixel); // the buffer may be unaligned
    }
}

#ifdef __SSE2__
// Four pixels at x of a row: the same operations as convertPair(), lane by lane.
class fourPixels
{
public:
    void convert(const unsigned char *luma, const unsigned char *chroma,
                 unsigned char *destination) const
    {
        std::int32_t lumaBytes, chromaBytes;
        std::memcpy(&lumaBytes, luma, 4);
        std::memcpy(&chromaBytes, chroma, 4);
        const __m128i y = widen(lumaBytes); // Y0 Y1 Y2 Y3
        const __m128i uv = widen(chromaBytes); // U0 V0 U1 V1
        const __m128 c = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(y, m_16)), m_1164);
        const __m128 d =
            _mm_cvtepi32_ps(_mm_sub_epi32(_mm_shuffle_epi32(uv, _MM_SHUFFLE(2, 2, 0, 0)), m_128));
        const __m128 e =
            _mm_cvtepi32_ps(_mm_sub_epi32(_mm_shuffle_epi32(uv, _MM_SHUFFLE(3, 3, 1, 1)), m_128));
        const __m128 red = _mm_add_ps(c, _mm_mul_ps(m_1596, e));
        const __m128 green =
            _mm_sub_ps(_mm_sub_ps(c, _mm_mul_ps(m_0813, e)), _mm_mul_ps(m_0391, d));
        const __m128 blue = _mm_add_ps(c, _mm_mul_ps(m_2018, d));
        const __m128i pixels =
            _mm_or_si128(_mm_or_si128(m_alpha, _mm_slli_epi32(toByte(red), 16)),
                         _mm_or_si128(_mm_slli_epi32(toByte(green), 8), toByte(blue)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(destination), pixels);
    }

private:
    __m128i widen(std::int32_t bytes) const
    {
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), m_zero), m_zero);
    }
    __m128i toByte(__m128 value) const
    {
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(value, m_floatZero), m_255));
    }

    const __m128i m_zero = _mm_setzero_si128();
    const __m128i m_16 = _mm_set1_epi32(16);
    const __m128i m_128 = _mm_set1_epi32(128);
    const __m128i m_alpha = _mm_set1_epi32(int(0xFF000000u));
    const __m128 m_floatZero = _mm_setzero_ps();
    const __m128 m_255 = _mm_set1_ps(255.f);
    const __m128 m_1164 = _mm_set1_ps(1.164f);
    const __m128 m_1596 = _mm_set1_ps(1.596f);
    const __m128 m_0813 = _mm_set1_ps(0.813f);
    const __m128 m_0391 = _mm_set1_ps(0.391f);
    const __m128 m_2018 = _mm_set1_ps(2.018f);
};
#endif

} // namespace

namespace cuvidBgraConverter {

void convertRow(const unsigned char *luma, const unsigned char *chroma, unsigned int width,
                unsigned char *destination)
{
    unsigned int x = 0;
#ifdef __SSE2__
    const fourPixels four;
    for (; x + 4 <= width; x += 4)
        four.convert(luma + x, chroma + x, destination + 4 * x);
#endif
    for (; x < width; x += 2)
        convertPair(luma + x, chroma + x, std::min(2u, width - x), destination + 4 * x);
}

} // namespace cuvidBgraConverter
