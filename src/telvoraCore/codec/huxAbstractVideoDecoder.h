#pragma once

#include "telvoraCore_export.h"

#include <QImage>
#include <QObject>
#include <QScopedPointer>
#include <QSize>

class huxAbstractVideoDecoderPrivate;

/*!
 * Interface of the client's frame decoders, with the pieces they share:
 * the acceleration setting, wrapping and converting pixel buffers into
 * QImages, and drawing an image or NV12 planes into an OpenGL texture.
 *
 * A decoder is used by one thread, which owns the OpenGL context current
 * during the drawing functions. Per frame the caller gives setInput() the
 * frame's bytes and calls update(); after a 0 the picture is available
 * through renderOutputToTexture(), copyOutputBGRA() or imageOutput().
 */
class TELVORACORE_EXPORT huxAbstractVideoDecoder : public QObject
{
    Q_OBJECT
public:
    enum AccelerationType {
        SoftwareAcceleration = 0,
        HardwareAcceleration = 1,
        AutomaticAcceleration = 2,
    };
    Q_ENUM(AccelerationType)

    explicit huxAbstractVideoDecoder(QObject *parent = nullptr);
    ~huxAbstractVideoDecoder() override;

    //! Prepares for frames of frameSize; may be called again on a working decoder.
    virtual bool initialize(const QSize &frameSize) = 0;
    virtual bool isInitialized() const = 0;
    virtual void setInput(const QByteArray &data, qint64 timestamp) = 0;
    virtual void setAccelerationType(AccelerationType type);
    //! Decodes the input; 0 when a picture was decoded.
    virtual int update() = 0;
    virtual QImage imageOutput() const = 0;
    //! The size of the decoded picture.
    virtual QSize outputSize() const = 0;
    //! The size given to initialize().
    virtual QSize frameSize() const = 0;
    //! Draws the picture into the caller's texture; the caller's context must be current.
    virtual bool renderOutputToTexture(unsigned int texture) = 0;
    //! Copies outputSize().width() * outputSize().height() * 4 bytes of B, G, R, A.
    virtual bool copyOutputBGRA(unsigned char *destination) const = 0;

    AccelerationType accelerationType() const;

    //! An ARGB32 image over the caller's buffer (width * 4 bytes a line), not a copy.
    static QImage argb32ToImage(const unsigned char *data, const QSize &size);
    //! A new ARGB32 image converted from NV12 planes; null for a pitch too small for size.
    static QImage yuv420ToImage(const unsigned char *y, const unsigned char *uv, unsigned int pitch,
                                const QSize &size);

protected:
    //! Draws image into texture, which is resized to the image's size.
    bool renderImageToTexture(unsigned int texture, const QImage &image);
    //! Draws NV12 planes converted to RGB into texture, which is resized to size.
    bool renderYuv420ToTexture(unsigned int texture, const unsigned char *y,
                               const unsigned char *uv, unsigned int pitch, const QSize &size);

private:
    Q_DECLARE_PRIVATE(huxAbstractVideoDecoder)
    QScopedPointer<huxAbstractVideoDecoderPrivate> d_ptr;
};
