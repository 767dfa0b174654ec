#pragma once

#include "huxMfxImage.h"

struct SwsContext;

// Converts and scales pictures with libswscale; keeps its scaler context
// between calls of the same geometry.
class huxMfxFrameConverter
{
public:
    huxMfxFrameConverter() = default;
    ~huxMfxFrameConverter();
    huxMfxFrameConverter(const huxMfxFrameConverter &) = delete;
    huxMfxFrameConverter &operator=(const huxMfxFrameConverter &) = delete;

    bool convert(const huxMfxImage &source, const huxMfxImage &destination);

private:
    SwsContext *m_context = nullptr;
};
