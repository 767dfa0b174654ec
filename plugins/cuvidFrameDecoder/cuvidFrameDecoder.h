#pragma once

#include "huxAbstractVideoDecoder.h"

#include <QScopedPointer>

class cuvidFrameDecoderPrivate;

/*!
 * Decodes H.264 on an NVIDIA GPU with the CUDA driver API and the CUVID
 * video decoder: each update() hands one access unit to a CUVID video
 * parser, whose decode callback decodes the picture and whose display
 * callback, called in display order once the stream's reordering lets a
 * picture go, maps the NV12 frame and copies it into host memory. A stream
 * with B-frames therefore shows its pictures in display order, some access
 * units later than they were decoded.
 *
 * The host NV12 frame is the output, frameSize() wide and the frame height
 * rounded up to a multiple of 16 high (1920 x 1088 for 1920 x 1080). It is
 * drawn into an OpenGL texture or a QImage by the base's NV12 helpers, and
 * converted on the CPU for copyOutputBGRA(). The acceleration type is
 * ignored.
 *
 * Every initialize() releases the CUDA context, context lock, decoder and
 * parser of the previous one before it creates new ones on the fastest GPU.
 * The context is made current on the calling thread only while a call works
 * with it; the decoder is used by one thread.
 */
class cuvidFrameDecoder : public huxAbstractVideoDecoder
{
    Q_OBJECT
public:
    explicit cuvidFrameDecoder(QObject *parent = nullptr);
    ~cuvidFrameDecoder() override;

    //! Registers the decoder in the decoder factory as "cudaVideoDecoder"; false when taken.
    static bool registered();
    //! The factory's creator: a new decoder without parent, owned by the caller.
    static huxAbstractVideoDecoder *create();

    bool initialize(const QSize &frameSize) override;
    bool isInitialized() const override;
    void setInput(const QByteArray &data, qint64 timestamp) override;
    //! 0 when the access unit was parsed (and its picture, if it completes one, decoded), else 1.
    int update() override;
    QImage imageOutput() const override;
    //! The size of the host frame when the last update() showed a picture; (0, 0) otherwise.
    QSize outputSize() const override;
    QSize frameSize() const override;
    bool renderOutputToTexture(unsigned int texture) override;
    bool copyOutputBGRA(unsigned char *destination) const override;

private:
    Q_DECLARE_PRIVATE(cuvidFrameDecoder)
    QScopedPointer<cuvidFrameDecoderPrivate> d_ptr;
};
