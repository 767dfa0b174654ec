#pragma once

#include <d3d9.h>

/*!
 * The one adapter of the layer: the primary screen, driven by software.
 */
class huxD3D9Adapter
{
public:
    static constexpr D3DFORMAT displayFormat = D3DFMT_X8R8G8B8;
    // The largest width or height of a texture, surface or back buffer.
    static constexpr int maximumSize = 16384;

    // False when there is no screen.
    static bool displayMode(D3DDISPLAYMODE *mode);
    static void capabilities(D3DCAPS9 *caps);
    static bool isValidSize(UINT width, UINT height);
};
