#include "qtImageVideoDecoder.h"
#include "qtImageVideoDecoder_p.h"

#include "telvoraCoreLogging.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <utility>

namespace {

void openJpegReader(QBuffer *buffer, QImageReader *reader)
{
    buffer->open(QIODevice::ReadOnly);
    reader->setDevice(buffer);
    // Frames are JPEG files: no other image plug-in gets to parse what the
    // peer sends.
    reader->setFormat(QByteArrayLiteral("jpeg"));
}

} // namespace

QSize qtImageVideoDecoder::announcedSize(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader;
    openJpegReader(&buffer, &reader);
    return reader.size();
}

qtImageVideoDecoder::qtImageVideoDecoder(QObject *)
    : huxAbstractVideoDecoder(nullptr)
    , d_ptr(new qtImageVideoDecoderPrivate)
{ }

qtImageVideoDecoder::~qtImageVideoDecoder() = default;

bool qtImageVideoDecoder::initialize(const QSize &frameSize)
{
    Q_D(qtImageVideoDecoder);
    d->frameSize = frameSize;
    d->initialized = true;
    return true;
}

bool qtImageVideoDecoder::isInitialized() const
{
    Q_D(const qtImageVideoDecoder);
    return d->initialized;
}

void qtImageVideoDecoder::setInput(const QByteArray &data, qint64 timestamp)
{
    Q_D(qtImageVideoDecoder);
    d->input = data;
    d->timestamp = timestamp;
}

int qtImageVideoDecoder::update()
{
    Q_D(qtImageVideoDecoder);
    // the last picture's pixels take the next one unless a caller still holds them
    QImage picture = std::move(d->image);
    d->image = QImage();
    if (d->input.isEmpty()) {
        qCWarning(lcTelvoraCore) << "Input is empty";
        return 1;
    }

    // The sender decides how large the picture claims to be, and so how much
    // memory decoding it takes: look at the header before decoding.
    const QSize header = d->turboJpeg.readHeader(d->input);
    if (header.isValid()) {
        if (qint64(header.width()) * header.height() > maximumPixelCount) {
            qCWarning(lcTelvoraCore) << "Image too large:" << header;
            return 1;
        }
        if (d->turboJpeg.read(d->input, &picture))
            return keepDecoded(picture);
    }

    // Qt's reader takes every file the faster one leaves
    QBuffer buffer(&d->input);
    QImageReader reader;
    openJpegReader(&buffer, &reader);

    const QSize announced = reader.size();
    if (!announced.isValid()) {
        qCWarning(lcTelvoraCore) << "Image read failed.";
        return 1;
    }
    if (qint64(announced.width()) * announced.height() > maximumPixelCount) {
        qCWarning(lcTelvoraCore) << "Image too large:" << announced;
        return 1;
    }

    const QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcTelvoraCore) << "Image read failed.";
        return 1;
    }
    return keepDecoded(image);
}

int qtImageVideoDecoder::keepDecoded(const QImage &image)
{
    Q_D(qtImageVideoDecoder);
    if (image.size() != d->frameSize)
        qCWarning(lcTelvoraCore) << "frame size mismatch.";
    d->image = image;
    return 0;
}

QImage qtImageVideoDecoder::imageOutput() const
{
    Q_D(const qtImageVideoDecoder);
    return d->image;
}

QSize qtImageVideoDecoder::outputSize() const
{
    Q_D(const qtImageVideoDecoder);
    return d->image.size();
}

QSize qtImageVideoDecoder::frameSize() const
{
    Q_D(const qtImageVideoDecoder);
    return d->frameSize;
}

bool qtImageVideoDecoder::renderOutputToTexture(unsigned int texture)
{
    Q_D(qtImageVideoDecoder);
    return renderImageToTexture(texture, d->image);
}

bool qtImageVideoDecoder::copyOutputBGRA(unsigned char *destination) const
{
    Q_D(const qtImageVideoDecoder);
    if (d->image.isNull())
        return false;

    const int lineLength = d->image.width() * 4;
    if (d->image.bytesPerLine() != lineLength)
        qCWarning(lcTelvoraCore) << "Image stride seems bad";

    // These formats hold B, G, R, A bytes on little-endian machines; others
    // (a grey-scale JPEG decodes to 8 bits a pixel) are converted first.
    QImage bgra = d->image;
    switch (bgra.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        bgra = bgra.convertToFormat(QImage::Format_RGB32);
        break;
    }
    if (bgra.isNull())
        return false;
    for (int row = 0; row < bgra.height(); ++row)
        std::memcpy(destination + std::size_t(row) * lineLength, bgra.constScanLine(row),
                    std::size_t(lineLength));
    return true;
}
