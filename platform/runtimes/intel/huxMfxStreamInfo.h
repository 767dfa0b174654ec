#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

// What libavcodec's H.264 parser read from the sequence header that an
// access unit's slices refer to.
struct huxMfxStreamInfo
{
    int codedWidth = 0; // macroblock-aligned picture size
    int codedHeight = 0;
    int width = 0; // size after the sequence header's cropping
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int profile = 0;
    int level = 0;
    int frameRateNumerator = 0; // 0 when the stream carries no timing
    int frameRateDenominator = 0;
    bool fieldCoded = false;
    bool bottomFieldFirst = false;

    bool isEightBit420() const
    {
        return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
    }
    bool sameGeometry(const huxMfxStreamInfo &other) const
    {
        return codedWidth == other.codedWidth && codedHeight == other.codedHeight
            && width == other.width && height == other.height && format == other.format;
    }
};
