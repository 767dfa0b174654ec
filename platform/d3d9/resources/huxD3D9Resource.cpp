#include "huxD3D9Resource.h"

#include "huxD3D9InvalidCall.h"
#include "huxD3D9ResourceOwner.h"
#include "huxd3d9Logging.h"

huxD3D9Resource::huxD3D9Resource(huxD3D9ResourceOwner *owner, bool dynamic)
    : m_owner(owner)
    , m_dynamic(dynamic)
{
    m_owner->holdReference();
}

huxD3D9Resource::~huxD3D9Resource()
{
    m_owner->dropReference();
}

HRESULT huxD3D9Resource::beginLock(const char *call, DWORD flags)
{
    if (flags & ~DWORD(D3DLOCK_READONLY | D3DLOCK_DISCARD))
        return huxD3D9InvalidCall(call, "unsupported lock flags");
    if ((flags & D3DLOCK_DISCARD) && !m_dynamic)
        return huxD3D9InvalidCall(call, "only dynamic resources can be discarded");
    if (m_locked)
        return huxD3D9InvalidCall(call, "the resource is locked already");
    m_locked = true;
    return D3D_OK;
}

HRESULT huxD3D9Resource::endLock(const char *call)
{
    if (!m_locked)
        return huxD3D9InvalidCall(call, "the resource is not locked");
    m_locked = false;
    return D3D_OK;
}
