#include "huxMfxFrameConverter.h"

#include "huxMfxRgb4Converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

int scalerFlags(huxMfxFrameConverter::Filter filter)
{
    switch (filter) {
    case huxMfxFrameConverter::Rearrange:
        return SWS_POINT;
    case huxMfxFrameConverter::Interpolate:
        break;
    }
    return SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
}

} // namespace

huxMfxFrameConverter::huxMfxFrameConverter(Filter filter)
    : m_filter(filter)
{ }

huxMfxFrameConverter::~huxMfxFrameConverter()
{
    sws_freeContext(m_context);
}

bool huxMfxFrameConverter::convert(const huxMfxImage &source, const huxMfxImage &destination)
{
    if (m_filter == Interpolate && huxMfxRgb4Converter::accepts(source, destination))
        return huxMfxRgb4Converter::convert(source, destination);
    if (!source.isValid() || !destination.isValid())
        return false;

    m_context = sws_getCachedContext(m_context, source.width, source.height, source.format,
                                     destination.width, destination.height, destination.format,
                                     scalerFlags(m_filter), nullptr, nullptr, nullptr);
    if (!m_context)
        return false;

    const int rows = sws_scale(m_context, source.planes, source.strides, 0, source.height,
                               destination.planes, destination.strides);
    return rows == destination.height;
}
