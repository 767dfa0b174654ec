#pragma once

#include "huxMfxImage.h"

struct SwsContext;

// Converts and scales pictures; keeps its scaler context between calls of
// the same geometry.
class huxMfxFrameConverter
{
public:
    enum Filter {
        // Pictures of one size whose formats differ only in the plane layout
        // (planar to NV12): libswscale copies the samples as they are.
        Rearrange,
        // Colour conversion and scaling with the chroma interpolated for
        // every pixel and accurate rounding, which keeps the colours within
        // a rounding step of a reference conversion: NV12 to RGB4 of one size
        // by huxMfxRgb4Converter, everything else by libswscale (bicubic).
        Interpolate
    };

    explicit huxMfxFrameConverter(Filter filter);
    ~huxMfxFrameConverter();
    huxMfxFrameConverter(const huxMfxFrameConverter &) = delete;
    huxMfxFrameConverter &operator=(const huxMfxFrameConverter &) = delete;

    bool convert(const huxMfxImage &source, const huxMfxImage &destination);

private:
    const Filter m_filter;
    SwsContext *m_context = nullptr;
};
