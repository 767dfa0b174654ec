#pragma once

#include "huxAbstractVideoEncoder.h"

#include <QScopedPointer>

class huxX264TestEncoderPrivate;

/*!
 * A server video encoder that sends the grabbed window as a low-latency
 * H.264 stream (libx264), one access unit per frame packet, for the
 * client's configured decoder: its encoding() is the base's 0.
 *
 * The output size is the size given to initialize() rounded up to whole
 * macroblocks (16 pixels), so every decoder's picture has the encoder's size;
 * the served window sits in the bottom-left corner of it, where the client's
 * view expects it. Each initialize() starts a new stream, whose first frame
 * is a key frame marked as the start frame.
 *
 * Registered in the encoder factory by registerType() under typeName().
 * Used by the server's video thread only; update() needs the context of the grab.
 */
class huxX264TestEncoder : public huxAbstractVideoEncoder
{
    Q_OBJECT
public:
    explicit huxX264TestEncoder(QObject *parent = nullptr);
    ~huxX264TestEncoder() override;

    //! "x264TestEncoder"
    static QString typeName();
    //! Registers the encoder in the encoder factory; false when the name is taken.
    static bool registerType();

    //! 0 when the grabbed picture was encoded, 1 otherwise.
    int update() override;
    QByteArray encodedOutput() const override;
    QSize outputSize() const override;
    bool initialize(const QSize &size, int frameRate, int bandwidth) override;
    void updateFrameRate(int frameRate) override;
    void updateBandwidth(int bandwidth) override;
    bool isFirstFrame() const override;
    bool isIntraFrame() const override;
    void forceIntraFrame(int bandwidth) override;

private:
    Q_DECLARE_PRIVATE(huxX264TestEncoder)
    QScopedPointer<huxX264TestEncoderPrivate> d_ptr;
};
