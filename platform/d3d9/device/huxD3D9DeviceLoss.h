#pragma once

#include <d3d9.h>

#include <QtGlobal>

/*!
 * The device loss that every device of the process shares. Each loss starts
 * a new generation; a device remembers the generation it was created or last
 * reset in, so it is lost exactly when a loss began after that.
 */
class huxD3D9DeviceLoss
{
public:
    static void begin();
    static void end();

    // The generation a device created or reset now belongs to.
    static quint64 currentGeneration();
    // D3D_OK, D3DERR_DEVICELOST while the loss lasts, D3DERR_DEVICENOTRESET
    // after it ended, for a device of the given generation.
    static HRESULT cooperativeLevel(quint64 deviceGeneration);
    // D3DERR_DEVICELOST while a loss lasts (no device can be made then).
    static HRESULT creationLevel();
};
