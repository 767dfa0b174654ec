#pragma once

#include "huxAbstractVideoDecoder.h"

#include <QScopedPointer>

class quickSyncDecoderPrivate;

/*!
 * Decodes H.264 with the Intel Media SDK: each update() decodes the access
 * unit given to setInput() into an NV12 surface and converts the picture
 * with the SDK's video processing into 32-bit B, G, R, A pixels in system
 * memory, the decoder's output.
 *
 * The SDK is reached through its dispatcher (libmfx), which loads the
 * runtime matching the acceleration type: 0 software, 1 hardware, 2 either.
 * Each initialize() opens a new SDK session and closes the previous one;
 * decoder, video processing and surfaces are set up by the first update()
 * that finds the stream's header.
 *
 * The output size is that of the SDK's surfaces, the frame size rounded up
 * as the runtime aligns it (1920 x 1088 for 1920 x 1080).
 *
 * Used by one thread; renderOutputToTexture() needs that thread's OpenGL
 * context current.
 */
class quickSyncDecoder : public huxAbstractVideoDecoder
{
    Q_OBJECT
public:
    explicit quickSyncDecoder(QObject *parent = nullptr);
    ~quickSyncDecoder() override;

    //! Registers the decoder in the decoder factory as "quickSyncDecoder"; false when taken.
    static bool registered();
    //! The factory's creator: a new decoder without parent, owned by the caller.
    static huxAbstractVideoDecoder *create();

    bool initialize(const QSize &frameSize) override;
    bool isInitialized() const override;
    void setInput(const QByteArray &data, qint64 timestamp) override;
    //! 0 for a picture or for input that completes none yet, 1 when not initialised, else the
    //! SDK status of the failure.
    int update() override;
    QImage imageOutput() const override;
    QSize outputSize() const override;
    QSize frameSize() const override;
    bool renderOutputToTexture(unsigned int texture) override;
    bool copyOutputBGRA(unsigned char *destination) const override;

    //! Frees decoder, video processing, surfaces and bitstream; the SDK session stays open.
    void uninitialize();

private:
    Q_DECLARE_PRIVATE(quickSyncDecoder)
    QScopedPointer<quickSyncDecoderPrivate> d_ptr;
};
