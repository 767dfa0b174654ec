#pragma once

// Test controls of the software Direct3D 9 layer. The real Direct3D 9 has no
// such functions: only tests include this header, never the code under test.

#include "huxd3d9_export.h"

// Every device that exists now is lost: it answers D3DERR_DEVICELOST until
// huxD3D9EndDeviceLoss() is called, and no device can be created meanwhile.
HUXD3D9_EXPORT void huxD3D9InjectDeviceLost();

// Ends the loss: the lost devices answer D3DERR_DEVICENOTRESET until they are
// Reset (or released and created anew).
HUXD3D9_EXPORT void huxD3D9EndDeviceLoss();

// The number of live objects of the layer: Direct3D objects, devices,
// textures, surfaces (a texture level counts as one) and vertex buffers.
HUXD3D9_EXPORT int huxD3D9LiveObjectCount();

// The number of presentations of all devices so far (Present calls that got
// past their checks).
HUXD3D9_EXPORT int huxD3D9PresentCount();

// Calls observer(context) in every presentation of a device, before the back
// buffer reaches the window; null stops it. GUI thread.
HUXD3D9_EXPORT void huxD3D9SetPresentObserver(void (*observer)(void *context), void *context);

// With on, every drawing call works out each pixel on its own (the general
// way) instead of taking the layer's shortcuts, which must give the same
// pixels; off again with false.
HUXD3D9_EXPORT void huxD3D9SetPerPixelDrawing(bool on);
