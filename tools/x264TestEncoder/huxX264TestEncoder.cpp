#include "huxX264TestEncoder.h"
#include "huxX264TestEncoder_p.h"

#include "huxAbstractVideoEncoderFactory.h"
#include "x264TestEncoderLogging.h"

#include <QImage>

namespace {

constexpr int macroblockSize = 16;

int wholeMacroblocks(int length)
{
    return (length + macroblockSize - 1) / macroblockSize * macroblockSize;
}

huxAbstractVideoEncoder *createEncoder()
{
    return new huxX264TestEncoder;
}

} // namespace

bool huxX264TestEncoderPrivate::convertToNv12(const QImage &picture)
{
    const size_t pitch = size_t(picture.width());
    luma.resize(pitch * size_t(picture.height()));
    chroma.resize(pitch * size_t((picture.height() + 1) / 2));
    return huxAbstractVideoEncoder::imageToYuv420(picture, luma.data(), chroma.data(),
                                                  unsigned(pitch));
}

huxX264TestEncoder::huxX264TestEncoder(QObject *parent)
    : huxAbstractVideoEncoder(parent)
    , d_ptr(new huxX264TestEncoderPrivate)
{
    setFlipVerticalWhenGrapping(true);
}

huxX264TestEncoder::~huxX264TestEncoder() = default;

QString huxX264TestEncoder::typeName()
{
    return QStringLiteral("x264TestEncoder");
}

bool huxX264TestEncoder::registerType()
{
    return huxAbstractVideoEncoderFactory::instance()->registerEncoderType(typeName(),
                                                                           &createEncoder);
}

int huxX264TestEncoder::update()
{
    Q_D(huxX264TestEncoder);
    // a failed frame leaves nothing to send: the server sends the output whatever update() says
    d->output.clear();
    d->intraFrame = false;
    d->firstFrame = false;
    if (!hasGrab()) {
        qCWarning(lcX264TestEncoder) << "Input is not set";
        return 1;
    }
    // The grab flips the window, so its picture has the window's top row
    // first; ARGB32 is what the NV12 conversion reads. Read once per grab:
    // the server's change check may have read it already.
    const QImage picture = grabbedPicture();
    if (picture.isNull()) {
        qCWarning(lcX264TestEncoder) << "Cannot read the grabbed picture";
        return 1;
    }
    if (!d->stream.isOpen() || picture.size() != d->stream.size()) {
        qCWarning(lcX264TestEncoder) << "The encoder is not initialized for" << picture.size();
        return 1;
    }
    if (!d->convertToNv12(picture))
        return 1;
    if (!d->stream.encode(d->luma.data(), d->chroma.data(), picture.width()))
        return 1;
    d->output = d->stream.accessUnit();
    d->intraFrame = d->stream.isKeyFrame();
    d->firstFrame = d->startPending;
    d->startPending = false;
    return 0;
}

QByteArray huxX264TestEncoder::encodedOutput() const
{
    Q_D(const huxX264TestEncoder);
    return d->output;
}

QSize huxX264TestEncoder::outputSize() const
{
    Q_D(const huxX264TestEncoder);
    return d->stream.size();
}

bool huxX264TestEncoder::initialize(const QSize &size, int frameRate, int bandwidth)
{
    Q_D(huxX264TestEncoder);
    d->output.clear();
    d->intraFrame = false;
    d->firstFrame = false;
    d->startPending = false;
    if (size.isEmpty()) {
        qCWarning(lcX264TestEncoder) << "Cannot encode pictures of" << size;
        d->stream.close();
        return false;
    }
    const QSize streamSize(wholeMacroblocks(size.width()), wholeMacroblocks(size.height()));
    if (!d->stream.open(streamSize, frameRate, bandwidth))
        return false;
    d->startPending = true;
    qCDebug(lcX264TestEncoder) << "H.264 stream of" << streamSize << "at" << frameRate
                               << "frames per second," << bandwidth << "kbit/s";
    return true;
}

void huxX264TestEncoder::updateFrameRate(int frameRate)
{
    Q_D(huxX264TestEncoder);
    d->stream.setFrameRate(frameRate);
}

void huxX264TestEncoder::updateBandwidth(int bandwidth)
{
    Q_D(huxX264TestEncoder);
    d->stream.setBandwidth(bandwidth);
}

bool huxX264TestEncoder::isFirstFrame() const
{
    Q_D(const huxX264TestEncoder);
    return d->firstFrame;
}

bool huxX264TestEncoder::isIntraFrame() const
{
    Q_D(const huxX264TestEncoder);
    return d->intraFrame;
}

void huxX264TestEncoder::forceIntraFrame(int bandwidth)
{
    Q_D(huxX264TestEncoder);
    d->stream.requestKeyFrame(bandwidth);
}
