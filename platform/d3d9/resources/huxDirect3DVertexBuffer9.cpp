#include "huxDirect3DVertexBuffer9.h"

#include "huxD3D9InvalidCall.h"
#include "huxDirect3DDevice9.h"
#include "huxd3d9Logging.h"

#include <new>

huxDirect3DVertexBuffer9::huxDirect3DVertexBuffer9(huxDirect3DDevice9 *device, DWORD usage)
    : huxD3D9Resource(device, usage & D3DUSAGE_DYNAMIC)
{
    device->attach(this);
}

huxDirect3DVertexBuffer9::~huxDirect3DVertexBuffer9()
{
    device()->detach(this);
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
    QMutexLocker locker(device()->mutex());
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
    QMutexLocker locker(device()->mutex());
    return endLock("Unlock");
}
