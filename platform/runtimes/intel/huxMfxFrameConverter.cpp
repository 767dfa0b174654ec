#include "huxMfxFrameConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

huxMfxFrameConverter::~huxMfxFrameConverter()
{
    sws_freeContext(m_context);
}

bool huxMfxFrameConverter::convert(const huxMfxImage &source, const huxMfxImage &destination)
{
    if (!source.isValid() || !destination.isValid())
        return false;

    // accurate rounding and full chroma interpolation keep the colour
    // conversion within a rounding step of a reference conversion
    const int flags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    m_context = sws_getCachedContext(m_context, source.width, source.height, source.format,
                                     destination.width, destination.height, destination.format,
                                     flags, nullptr, nullptr, nullptr);
    if (!m_context)
        return false;

    const int rows = sws_scale(m_context, source.planes, source.strides, 0, source.height,
                               destination.planes, destination.strides);
    return rows == destination.height;
}
