#include "huxAbstractVideoEncoder.h"
#include "huxAbstractVideoEncoder_p.h"

#include "huxGlErrorCheck.h"
#include "huxNv12Layout.h"
#include "huxRgbToNv12.h"
#include "telvoraCoreLogging.h"

#include <QImage>

#include <cstddef>

huxAbstractVideoEncoder::huxAbstractVideoEncoder(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxAbstractVideoEncoderPrivate)
{ }

huxAbstractVideoEncoder::~huxAbstractVideoEncoder() = default;

void huxAbstractVideoEncoder::setInput(const QSize &size, unsigned int texture)
{
    Q_D(huxAbstractVideoEncoder);
    d->inputSize = size;
    d->inputTexture = texture;
}

bool huxAbstractVideoEncoder::initialize(const QSize &, int, int)
{
    return true;
}

int huxAbstractVideoEncoder::encoding() const
{
    return 0;
}

bool huxAbstractVideoEncoder::codesPicturesAlike() const
{
    return false;
}

bool huxAbstractVideoEncoder::hasGrab() const
{
    Q_D(const huxAbstractVideoEncoder);
    return d->readBack.hasStarted();
}

void huxAbstractVideoEncoder::setFlipVerticalWhenGrapping(bool flip)
{
    Q_D(huxAbstractVideoEncoder);
    d->flipVertical = flip;
}

bool huxAbstractVideoEncoder::grabInput()
{
    Q_D(huxAbstractVideoEncoder);
    huxCheckGlError(__FILE__, __LINE__);
    // Nothing is drawn: the texels are copied as they are, turned as they
    // go into the picture. A texture larger than the picture is cut.
    const QSize pictureSize = outputSize();
    if (pictureSize.isEmpty()) {
        qCWarning(lcTelvoraCore) << "Cannot grab into a picture of" << pictureSize;
        d->readBack.forget();
        return false;
    }
    return d->readBack.start(d->inputTexture, d->inputSize.boundedTo(pictureSize), pictureSize,
                             d->flipVertical);
}

QImage huxAbstractVideoEncoder::readGrabbedPicture()
{
    Q_D(huxAbstractVideoEncoder);
    return d->readBack.hasStarted() ? d->readBack.picture() : QImage();
}

QImage huxAbstractVideoEncoder::grabbedPicture()
{
    return readGrabbedPicture();
}

bool huxAbstractVideoEncoder::imageToYuv420(const QImage &image, unsigned char *y,
                                            unsigned char *uv, unsigned int pitch)
{
    const int width = image.width();
    const int height = image.height();
    if (pitch == 0)
        pitch = unsigned(width);
    // An odd width needs a whole last U, V pair in each row: a smaller pitch
    // would write the last V byte past the row, and on the last row past the
    // caller's buffer.
    if (pitch < huxNv12Layout::minimumPitch(width)) {
        qCWarning(lcTelvoraCore) << "Bad pitch";
        return false;
    }
    huxRgbToNv12::Channels channels;
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        channels = huxRgbToNv12::argb32Channels();
        break;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        channels = huxRgbToNv12::rgba8888Channels();
        break;
    default:
        qCWarning(lcTelvoraCore) << "Bad image format" << int(image.format()) << image;
        return false;
    }

    for (int top = 0; top < height; top += 2) {
        const bool hasBottom = top + 1 < height;
        const auto *topPixels = reinterpret_cast<const QRgb *>(image.constScanLine(top));
        const auto *bottomPixels =
            hasBottom ? reinterpret_cast<const QRgb *>(image.constScanLine(top + 1)) : nullptr;
        unsigned char *yTop = y + std::size_t(top) * pitch;
        unsigned char *yBottom = hasBottom ? yTop + pitch : nullptr;
        unsigned char *uvRow = uv + std::size_t(top / 2) * pitch;
        huxRgbToNv12::convertRowPair(topPixels, bottomPixels, width, channels, yTop, yBottom,
                                     uvRow);
    }
    return true;
}
