#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

// A picture in memory as libswscale reads and writes it: format, planes with
// their line strides, and size in pixels.
struct huxMfxImage
{
    AVPixelFormat format = AV_PIX_FMT_NONE;
    uint8_t *planes[4] = {};
    int strides[4] = {};
    int width = 0;
    int height = 0;

    bool isValid() const
    {
        return format != AV_PIX_FMT_NONE && planes[0] && width > 0 && height > 0;
    }
};
