#pragma once

// Whether the layer draws every pixel the general way, one at a time: the
// shortcuts it takes otherwise (a copy where a stretch keeps the size; for a
// quad whose texture runs along its axes, texel rows and columns found once,
// texture stage 0 looked up per channel, an opaque source written without
// blending) must give the very same pixels, which tests show by drawing
// both ways.
class huxD3D9DrawingMode
{
public:
    static bool perPixelOnly();
    static void setPerPixelOnly(bool on);
};
