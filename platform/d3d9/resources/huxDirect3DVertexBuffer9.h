#pragma once

#include "huxD3D9RefCounted.h"
#include "huxD3D9Resource.h"

#include <memory>

/*!
 * Vertex memory that the client locks and fills, read by DrawPrimitive.
 */
class huxDirect3DVertexBuffer9 final : public huxD3D9RefCounted<IDirect3DVertexBuffer9>,
                                       public huxD3D9Resource
{
public:
    huxDirect3DVertexBuffer9(huxD3D9ResourceOwner *owner, DWORD usage);
    ~huxDirect3DVertexBuffer9() override;

    // False when the memory cannot be had.
    bool allocate(UINT length);

    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) override;
    HRESULT Unlock() override;

    UINT length() const { return m_length; }
    const unsigned char *data() const { return m_data.get(); }

private:
    std::unique_ptr<unsigned char[]> m_data;
    UINT m_length = 0;
};
