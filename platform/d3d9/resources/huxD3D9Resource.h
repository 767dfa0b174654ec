#pragma once

#include <d3d9.h>

class huxD3D9ResourceOwner;

/*!
 * What every resource of a device shares: a reference on its owner, the
 * device, which outlives it, and the lock that gives the client its memory.
 */
class huxD3D9Resource
{
public:
    huxD3D9Resource(const huxD3D9Resource &) = delete;
    huxD3D9Resource &operator=(const huxD3D9Resource &) = delete;

    huxD3D9ResourceOwner *owner() const { return m_owner; }
    bool isLocked() const { return m_locked; }

protected:
    // dynamic: whether the resource was created with D3DUSAGE_DYNAMIC
    huxD3D9Resource(huxD3D9ResourceOwner *owner, bool dynamic);
    ~huxD3D9Resource();

    // Checks the lock flags and that the resource is not locked yet, then
    // marks it locked; call with the device's mutex held.
    HRESULT beginLock(const char *call, DWORD flags);
    HRESULT endLock(const char *call);

private:
    huxD3D9ResourceOwner *m_owner;
    bool m_dynamic;
    bool m_locked = false;
};
