#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QObject>
#include <QScopedPointer>
#include <QSize>

class QImage;
class huxAbstractVideoEncoderPrivate;

/*!
 * Interface of the server's frame encoders.
 *
 * Per frame the server's video thread gives the encoder the texture the
 * host renders into (setInput()), has the base start reading it back
 * (grabInput(), with a context of the texture's share group current and the
 * texture locked), waits for OpenGL to finish before it lets go of the
 * texture, then calls update() and reads encodedOutput(). The picture of the
 * grab, of outputSize(), comes from readGrabbedPicture() or, in update(),
 * grabbedPicture(). An encoder is used by that thread only.
 */
class TELVORACORE_EXPORT huxAbstractVideoEncoder : public QObject
{
    Q_OBJECT
public:
    //! Stores the texture to grab and its size.
    virtual void setInput(const QSize &size, unsigned int texture);
    //! Encodes the grabbed picture; 0 on success.
    virtual int update() = 0;
    /*!
     * Queues the copy of the input texture into memory; needs a current
     * context of the texture's share group. The copy reads the texture until
     * OpenGL has finished it (glFinish()); nothing is drawn. False, with a
     * warning, when the texture cannot be read; no picture is grabbed then.
     */
    virtual bool grabInput();
    //! The bytes of the last encoded frame.
    virtual QByteArray encodedOutput() const = 0;
    //! The size of the encoded picture, which is also the grabbed picture's size.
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
     * The picture of the last grab, with the grab's context current: of
     * outputSize() at the grab, its pixels the texels as they are (alpha
     * included) in the layout the driver keeps them in, so that nothing is
     * converted on the way: QImage::Format_RGBA8888 (so with Mesa) or
     * QImage::Format_ARGB32; consumers take either, as imageToYuv420() does.
     * Texture row k (OpenGL's row order, the window's bottom row first) is
     * picture row k, so that the window stands upside down in the top-left
     * corner; flipped (see setFlipVerticalWhenGrapping()) it is picture row
     * height - 1 - k, the window upright in the bottom-left corner. The rest
     * of the picture is transparent black; a texture larger than the picture
     * is cut at its right and top. Null when the last grab failed or nothing
     * was grabbed. A grab's picture is read once: until the next grab this
     * and grabbedPicture() give the same one. While anybody holds a picture
     * it stays as it is; the next grabs take other memory.
     */
    QImage readGrabbedPicture();

    /*!
     * Converts an ARGB32 or RGBA8888 image (or their premultiplied forms,
     * RGBX8888; alpha is ignored) into NV12 planes: a Y buffer of
     * height * pitch bytes and a UV buffer of ((height + 1) / 2) * pitch
     * bytes. A pitch of 0 means the width. False for another format or a
     * pitch too small for a row.
     */
    static bool imageToYuv420(const QImage &image, unsigned char *y, unsigned char *uv,
                              unsigned int pitch);

protected:
    explicit huxAbstractVideoEncoder(QObject *parent = nullptr);
    ~huxAbstractVideoEncoder() override;

    //! Whether the last grab succeeded, so that there is a picture to read.
    bool hasGrab() const;
    //! The picture of the last grab, as readGrabbedPicture() gives it.
    QImage grabbedPicture();
    //! Turns the window upright in the grabbed picture (see readGrabbedPicture()).
    void setFlipVerticalWhenGrapping(bool flip);

private:
    Q_DECLARE_PRIVATE(huxAbstractVideoEncoder)
    QScopedPointer<huxAbstractVideoEncoderPrivate> d_ptr;
};
