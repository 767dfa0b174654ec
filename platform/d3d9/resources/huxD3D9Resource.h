#pragma once

#include <d3d9.h>

class huxDirect3DDevice9;

/*!
 * What every resource of a device shares: a reference on the device, which
 * outlives it, and the lock that gives the client its memory.
 */
class huxD3D9Resource
{
public:
    huxD3D9Resource(const huxD3D9Resource &) = delete;
    huxD3D9Resource &operator=(const huxD3D9Resource &) = delete;

    huxDirect3DDevice9 *device() const { return m_device; }
    bool isLocked() const { return m_locked; }

protected:
    // dynamic: whether the resource was created with D3DUSAGE_DYNAMIC
    huxD3D9Resource(huxDirect3DDevice9 *device, bool dynamic);
    ~huxD3D9Resource();

    // Checks the lock flags and that the resource is not locked yet, then
    // marks it locked; call with the device's mutex held.
    HRESULT beginLock(const char *call, DWORD flags);
    HRESULT endLock(const char *call);

private:
    huxDirect3DDevice9 *m_device;
    bool m_dynamic;
    bool m_locked = false;
};
