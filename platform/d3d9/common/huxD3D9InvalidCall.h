#pragma once

#include <d3d9.h>

// Logs why a call of the layer cannot be done and gives D3DERR_INVALIDCALL.
HRESULT huxD3D9InvalidCall(const char *call, const char *reason);
