#pragma once

#include <d3d9.h>

#include <QImage>
#include <QSize>
#include <QWidget>

#include <memory>

// Releases an interface object when the test lets go of it, so that a
// failing check leaves nothing behind for the next test's leak check.
struct huxD3D9Releaser
{
    void operator()(IUnknown *object) const { object->Release(); }
};
template<class Interface> using huxD3D9Ref = std::unique_ptr<Interface, huxD3D9Releaser>;

// One vertex of D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct huxD3D9TestVertex
{
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};

// A widget whose window only Direct3D paints, as a video view's is.
class huxD3D9TestWidget : public QWidget
{
public:
    huxD3D9TestWidget();
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent *) override { }
};

/*!
 * A shown top-level widget that paints on screen, with a Direct3D object
 * and a device presenting into it, made as a windowed video view makes them.
 */
class huxD3D9TestDevice
{
public:
    static constexpr DWORD vertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    explicit huxD3D9TestDevice(const QSize &clientSize = QSize(40, 30));
    ~huxD3D9TestDevice();

    // Parameters of a windowed device as big as the widget's client area.
    D3DPRESENT_PARAMETERS presentParameters() const;
    // Creates the Direct3D object and the device; false (and a failed
    // check) when that does not work.
    bool create();

    QWidget *widget() { return &m_widget; }
    HWND window() const;
    IDirect3D9 *direct3D() const { return m_direct3D.get(); }
    IDirect3DDevice9 *device() const { return m_device.get(); }
    void releaseDevice();

    // The fixed-function states of a video view: no culling, depth or
    // lighting, alpha blending, stage 0 selecting the texture's colour and
    // modulating its alpha with the diffuse alpha.
    bool setVideoStates() const;
    // A vertex buffer holding the fan of the rectangle (left, top) -
    // (right, bottom) in pixels, texture coordinates 0..1.
    huxD3D9Ref<IDirect3DVertexBuffer9> quad(const QRectF &area,
                                            D3DCOLOR diffuse = 0xffffffff) const;
    // A vertex buffer holding `fan` as it stands (explicit texture coordinates).
    huxD3D9Ref<IDirect3DVertexBuffer9> vertexBuffer(const huxD3D9TestVertex (&fan)[4]) const;
    // An orthographic projection mapping pixels of the back buffer.
    bool setPixelProjection() const;
    // Draws texture over the whole back buffer (as the quad of a video view)
    // in one scene.
    bool drawTexture(IDirect3DTexture9 *texture) const;

    // What the widget's window shows now.
    QImage grab();

private:
    huxD3D9TestWidget m_widget;
    huxD3D9Ref<IDirect3D9> m_direct3D;
    huxD3D9Ref<IDirect3DDevice9> m_device;
};

// Builds an interface pointer from an out parameter: create(&out) then ref.
template<class Interface> class huxD3D9Out
{
public:
    operator Interface **() { return &m_raw; }
    huxD3D9Ref<Interface> take()
    {
        huxD3D9Ref<Interface> result(m_raw);
        m_raw = nullptr;
        return result;
    }

private:
    Interface *m_raw = nullptr;
};
