#include "huxDirect3DVertexBuffer9.h"

#include "huxD3D9InvalidCall.h"
#include "huxD3D9ResourceOwner.h"
#include "huxd3d9Logging.h"

#include <new>

huxDirect3DVertexBuffer9::huxDirect3DVertexBuffer9(huxD3D9ResourceOwner *owner, DWORD usage)
    : huxD3D9Resource(owner, usage & D3DUSAGE_DYNAMIC)
{
    owner->attach(this);
}

huxDirect3DVertexBuffer9::~huxDirect3DVertexBuffer9()
{
    owner()->detach(this);
}

bool huxDirect3DVertexBuffer9::allocate(UINT length)
{
    m_data.reset(new (std::nothrow) unsigned char[length]());
    m_length = m_data ? length : 0;
    return bool(m_data);
}

HRESULT huxDirect3DVertexBuffer9::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData,
                                       DWORD Flags)
{
    static const char call[] = "Lock";
    QMutexLocker locker(owner()->mutex());
    if (!ppbData)
        return huxD3D9InvalidCall(call, "no data pointer to fill");
    *ppbData = nullptr;
    if (OffsetToLock > m_length || SizeToLock > m_length - OffsetToLock)
        return huxD3D9InvalidCall(call, "the range lies outside the buffer");
    const HRESULT locked = beginLock(call, Flags);
    if (FAILED(locked))
        return locked;
    *ppbData = m_data.get() + OffsetToLock;
    return D3D_OK;
}

HRESULT huxDirect3DVertexBuffer9::Unlock()
{
    QMutexLocker locker(owner()->mutex());
    return endLock("Unlock");
}
