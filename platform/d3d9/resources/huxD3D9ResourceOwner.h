#pragma once

#include <QRecursiveMutex>

class huxDirect3DSurface9;
class huxDirect3DTexture9;
class huxDirect3DVertexBuffer9;

/*!
 * The device as its resources see it: a resource holds a reference on its
 * owner while it lives, locks with the owner's mutex (which serialises every
 * call of the device and its resources) and registers itself while it lives
 * (a resource that goes away is unbound).
 */
class huxD3D9ResourceOwner
{
public:
    virtual void holdReference() = 0;
    virtual void dropReference() = 0;
    virtual QRecursiveMutex *mutex() = 0;

    virtual void attach(huxDirect3DSurface9 *surface) = 0;
    virtual void attach(huxDirect3DTexture9 *texture) = 0;
    virtual void attach(huxDirect3DVertexBuffer9 *vertexBuffer) = 0;
    virtual void detach(huxDirect3DSurface9 *surface) = 0;
    virtual void detach(huxDirect3DTexture9 *texture) = 0;
    virtual void detach(huxDirect3DVertexBuffer9 *vertexBuffer) = 0;

protected:
    ~huxD3D9ResourceOwner() = default;
};
