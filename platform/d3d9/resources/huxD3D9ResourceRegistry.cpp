#include "huxD3D9ResourceRegistry.h"

#include "huxDirect3DSurface9.h"
#include "huxDirect3DTexture9.h"
#include "huxDirect3DVertexBuffer9.h"

void huxD3D9ResourceRegistry::add(huxDirect3DSurface9 *surface)
{
    m_surfaces.insert(surface, surface);
}

void huxD3D9ResourceRegistry::add(huxDirect3DTexture9 *texture)
{
    m_textures.insert(texture, texture);
}

void huxD3D9ResourceRegistry::add(huxDirect3DVertexBuffer9 *vertexBuffer)
{
    m_vertexBuffers.insert(vertexBuffer, vertexBuffer);
}

void huxD3D9ResourceRegistry::remove(huxDirect3DSurface9 *surface)
{
    m_surfaces.remove(surface);
}

void huxD3D9ResourceRegistry::remove(huxDirect3DTexture9 *texture)
{
    m_textures.remove(texture);
}

void huxD3D9ResourceRegistry::remove(huxDirect3DVertexBuffer9 *vertexBuffer)
{
    m_vertexBuffers.remove(vertexBuffer);
}

huxDirect3DSurface9 *huxD3D9ResourceRegistry::find(IDirect3DSurface9 *surface) const
{
    return m_surfaces.value(surface);
}

huxDirect3DTexture9 *huxD3D9ResourceRegistry::find(IDirect3DBaseTexture9 *texture) const
{
    return m_textures.value(texture);
}

huxDirect3DVertexBuffer9 *huxD3D9ResourceRegistry::find(IDirect3DVertexBuffer9 *vertexBuffer) const
{
    return m_vertexBuffers.value(vertexBuffer);
}

bool huxD3D9ResourceRegistry::isEmpty() const
{
    return m_surfaces.isEmpty() && m_textures.isEmpty() && m_vertexBuffers.isEmpty();
}
