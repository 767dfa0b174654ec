#pragma once

#include "huxAbstractVideoDecoder.h"
#include "telvoraCore_export.h"

class qtImageVideoDecoderPrivate;

/*!
 * Decodes frames sent as self-contained images (JPEG): colour files with
 * libjpeg-turbo's TurboJPEG API into a picture reused from frame to frame
 * while no caller holds the last one, everything else with Qt's image
 * reader, which gives the same pixels for the colour files. Every frame
 * stands on its own; no picture data carries over between them.
 *
 * The decoder is made without a Qt parent whatever is passed: its creator
 * owns and deletes it.
 */
class TELVORACORE_EXPORT qtImageVideoDecoder : public huxAbstractVideoDecoder
{
    Q_OBJECT
public:
    explicit qtImageVideoDecoder(QObject *parent = nullptr);
    ~qtImageVideoDecoder() override;

    bool initialize(const QSize &frameSize) override;
    bool isInitialized() const override;
    void setInput(const QByteArray &data, qint64 timestamp) override;
    //! 0 when the input decoded into an image, 1 otherwise.
    int update() override;
    QImage imageOutput() const override;
    QSize outputSize() const override;
    QSize frameSize() const override;
    bool renderOutputToTexture(unsigned int texture) override;
    bool copyOutputBGRA(unsigned char *destination) const override;

    //! The size a JPEG file's header announces, read without decoding;
    //! invalid when the header cannot be read.
    static QSize announcedSize(const QByteArray &jpeg);

    //! The largest picture, in pixels, a frame may announce; larger ones are not decoded.
    static constexpr qint64 maximumPixelCount = 8192LL * 8192LL;

private:
    // keeps a decoded image as the output, warning when its size is not the frame's; 0
    int keepDecoded(const QImage &image);

    Q_DECLARE_PRIVATE(qtImageVideoDecoder)
    QScopedPointer<qtImageVideoDecoderPrivate> d_ptr;
};
