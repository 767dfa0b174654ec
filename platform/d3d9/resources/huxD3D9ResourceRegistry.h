#pragma once

#include <d3d9.h>

#include <QHash>

class huxDirect3DSurface9;
class huxDirect3DTexture9;
class huxDirect3DVertexBuffer9;

/*!
 * The live resources of one device, so that the device accepts only its own
 * objects where the client hands it an interface pointer, and knows whether
 * any resource is still alive.
 */
class huxD3D9ResourceRegistry
{
public:
    void add(huxDirect3DSurface9 *surface);
    void add(huxDirect3DTexture9 *texture);
    void add(huxDirect3DVertexBuffer9 *vertexBuffer);
    void remove(huxDirect3DSurface9 *surface);
    void remove(huxDirect3DTexture9 *texture);
    void remove(huxDirect3DVertexBuffer9 *vertexBuffer);

    // null when the object is no live resource of this device
    huxDirect3DSurface9 *find(IDirect3DSurface9 *surface) const;
    huxDirect3DTexture9 *find(IDirect3DBaseTexture9 *texture) const;
    huxDirect3DVertexBuffer9 *find(IDirect3DVertexBuffer9 *vertexBuffer) const;

    bool isEmpty() const;

private:
    QHash<IDirect3DSurface9 *, huxDirect3DSurface9 *> m_surfaces;
    QHash<IDirect3DBaseTexture9 *, huxDirect3DTexture9 *> m_textures;
    QHash<IDirect3DVertexBuffer9 *, huxDirect3DVertexBuffer9 *> m_vertexBuffers;
};
