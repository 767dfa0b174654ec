#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QObject>
#include <QScopedPointer>
#include <QSize>

class QImage;
class QOpenGLFramebufferObject;
class huxAbstractVideoEncoderPrivate;

/*!
 * Interface of the server's frame encoders.
 *
 * Per frame the server's video thread gives the encoder the texture the
 * host renders into (setInput()), has the base copy it into a framebuffer
 * object of outputSize() (grabInput(), with the host's context current and
 * its texture locked), then calls update() and reads encodedOutput().
 * An encoder is used by that thread only.
 */
class TELVORACORE_EXPORT huxAbstractVideoEncoder : public QObject
{
    Q_OBJECT
public:
    //! Stores the texture to grab and its size.
    virtual void setInput(const QSize &size, unsigned int texture);
    //! Encodes the grabbed picture; 0 on success.
    virtual int update() = 0;
    //! Copies the input texture into the framebuffer object; needs a current context.
    virtual bool grabInput();
    //! The bytes of the last encoded frame.
    virtual QByteArray encodedOutput() const = 0;
    //! The size of the encoded picture, which is also the framebuffer's size.
    virtual QSize outputSize() const = 0;
    //! Frame rate in frames per second, bandwidth in kbit/s. The base does nothing.
    virtual bool initialize(const QSize &size, int frameRate, int bandwidth);
    virtual void updateFrameRate(int frameRate) = 0;
    //! Bandwidth in kbit/s.
    virtual void updateBandwidth(int bandwidth) = 0;
    virtual bool isFirstFrame() const = 0;
    virtual bool isIntraFrame() const = 0;
    //! How the client decodes the frames; the base returns 0, the client's configured decoder.
    virtual int encoding() const;
    //! Whether every frame of one picture comes out the same, so that a still
    //! picture needs no further frames; the base returns false.
    virtual bool codesPicturesAlike() const;
    //! Makes the next frame an intra frame, coded at bandwidth kbit/s.
    virtual void forceIntraFrame(int bandwidth) = 0;

    /*!
     * Reads the picture of the last grab back from the framebuffer object,
     * with the grab's context current: RGB888, rows in the framebuffer's
     * order (bottom row first). Null before the first grab or when the
     * framebuffer cannot be read. Until the next grab, grabbedPicture() gives
     * the same picture without reading it again.
     */
    QImage readGrabbedPicture();

    /*!
     * Converts an ARGB32 (or premultiplied) image into NV12 planes: a Y
     * buffer of height * pitch bytes and a UV buffer of
     * ((height + 1) / 2) * pitch bytes. A pitch of 0 means the width.
     * False for another format or a pitch too small for a row.
     */
    static bool imageToYuv420(const QImage &image, unsigned char *y, unsigned char *uv,
                              unsigned int pitch);

protected:
    explicit huxAbstractVideoEncoder(QObject *parent = nullptr);
    ~huxAbstractVideoEncoder() override;

    //! A framebuffer object with a rectangle-texture colour buffer and no depth or stencil.
    virtual QOpenGLFramebufferObject *createFbo(const QSize &size);
    //! The framebuffer object of the last grab, or null before the first.
    QOpenGLFramebufferObject *fbo();
    //! The picture of the last grab as readGrabbedPicture() gives it, read at most once per grab.
    QImage grabbedPicture();
    void setFlipVerticalWhenGrapping(bool flip);

private:
    Q_DECLARE_PRIVATE(huxAbstractVideoEncoder)
    QScopedPointer<huxAbstractVideoEncoderPrivate> d_ptr;
};
