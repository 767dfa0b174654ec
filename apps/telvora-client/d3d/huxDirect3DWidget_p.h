#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvora-client API. It may change without notice.
//

#include "huxDirect3DWidget.h"

#include "huxComPointer.h"

#include <d3d9.h>

#include <QSize>

struct huxSharedImageBuffer;

class huxDirect3DWidgetPrivate
{
    Q_DECLARE_PUBLIC(huxDirect3DWidget)
public:
    //! One corner of the quad: position, diffuse colour, texture coordinates.
    struct Vertex
    {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };
    static constexpr DWORD VertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr int QuadVertexCount = 4;
    static constexpr D3DCOLOR BackgroundColour = 0xff630000;
    static constexpr D3DCOLOR NoPictureColour = 0xffffffff;
    static constexpr D3DCOLOR BlackColour = 0xff000000;

    //! What the device and the window allow the render to do.
    enum class DeviceCheck {
        Draw,
        Recreate, //!< reset requested, or the client size differs from the back buffer's
        Skip, //!< lost or failing: draw nothing this time
    };

    //! The rectangles of the picture's stretch into the texture.
    struct StretchAreas
    {
        RECT source;
        RECT destination;
    };

    explicit huxDirect3DWidgetPrivate(huxDirect3DWidget *q);

    bool initialize();
    bool CreateVideoSurface(int width, int height, D3DFORMAT format);
    void GetPresentParams(bool windowed);
    //! Video surface, quad, texture, device and Direct3D object, in that order.
    void releaseResources();

    DeviceCheck checkDevice(RECT *client);
    bool recreate(const QSize &imageSize, RECT *client);
    //! No picture yet: a white window.
    void presentNoPicture();
    //! Copies the picture into the video surface under the buffer's mutex;
    //! windowSize, frameId and pictureNumber are the served window's size, the
    //! frame that came with it and the record's number of the picture.
    bool takePicture(huxSharedImageBuffer &buffer, QSize *windowSize, quint32 *frameId,
                     quint64 *pictureNumber);
    //! Draws the video surface's served window at the scale and presents it.
    bool presentPicture(const QSize &windowSize, const RECT &client, double scale);
    bool copyPicture(const huxSharedImageBuffer &buffer);
    //! The window shows the record's picture pictureNumber at scale already.
    bool showsPicture(quint64 pictureNumber, double scale) const;
    //! What the window shows is not known (a new device or surface, a paint event).
    void forgetShownPicture();
    bool drawQuad();
    //! The video surface's picture, of which the bottom windowSize rows are the served window.
    bool stretchPicture(const QSize &windowSize, const RECT &client, double scale);
    bool createQuad();
    void setRenderStates();
    void setTransforms();

    /*!
     * The served window's rows of the picture at the scale, from the client
     * area's top-left corner, as the OpenGL view draws them: as much of
     * them as the client area holds, never stretched to fill it.
     */
    static StretchAreas stretchAreas(const QSize &pictureSize, const QSize &windowSize,
                                     const RECT &client, double scale);
    //! False, with the result code's name logged, for a failed call.
    static bool succeeded(HRESULT result);

    huxDirect3DWidget *q_ptr;
    huxComPointer<IDirect3D9> direct3D;
    huxComPointer<IDirect3DDevice9> device;
    huxComPointer<IDirect3DTexture9> texture;
    huxComPointer<IDirect3DSurface9> textureSurface;
    huxComPointer<IDirect3DVertexBuffer9> vertexBuffer;
    huxComPointer<IDirect3DSurface9> videoSurface;
    D3DDISPLAYMODE displayMode = {};
    D3DPRESENT_PARAMETERS presentParameters = {};
    HWND window = nullptr;
    QSize videoSurfaceSize = QSize(-1, -1);
    int videoSurfaceFormat = 0; // D3DFORMAT
    huxSharedImageBuffer *sharedImageBuffer = nullptr;
    bool firstFrameDrawn = false;
    // the record's number of the newest picture render() was told of
    quint64 arrivedPictureNumber = 0;
    // what the window shows: the record's picture shownPictureNumber at shownScale
    bool showsKnownPicture = false;
    quint64 shownPictureNumber = 0;
    double shownScale = 0.;
};
