#include "qtImageVideoEncoder.h"
#include "qtImageVideoEncoder_p.h"

#include "telvoraCoreLogging.h"

#include <QImage>

namespace {
// the encoding a frame packet carries for JPEG frames
constexpr int jpegEncoding = 2;
} // namespace

qtImageVideoEncoder::qtImageVideoEncoder(QObject *parent)
    : huxAbstractVideoEncoder(parent)
    , d_ptr(new qtImageVideoEncoderPrivate)
{
    // The host's texture holds the window bottom row first: flipped, the
    // grabbed picture shows it upright and goes to the JPEG writer as it is.
    setFlipVerticalWhenGrapping(true);
}

qtImageVideoEncoder::~qtImageVideoEncoder() = default;

int qtImageVideoEncoder::update()
{
    Q_D(qtImageVideoEncoder);
    if (!hasGrab()) {
        qCWarning(lcTelvoraCore) << "Input is not set";
        return 1;
    }
    // read once per grab: the server's change check may have read it already
    const QImage picture = grabbedPicture(); // null: reported as a failed encoding below

    if (!d->compressor.compress(picture, &d->output)) {
        qCWarning(lcTelvoraCore) << "encoding image failed.";
        return 1;
    }
    d->outputSize = picture.size();
    return 0;
}

QByteArray qtImageVideoEncoder::encodedOutput() const
{
    Q_D(const qtImageVideoEncoder);
    return d->output;
}

QSize qtImageVideoEncoder::outputSize() const
{
    Q_D(const qtImageVideoEncoder);
    return d->outputSize;
}

bool qtImageVideoEncoder::initialize(const QSize &size, int, int)
{
    Q_D(qtImageVideoEncoder);
    d->outputSize = size;
    return true;
}

void qtImageVideoEncoder::updateFrameRate(int) { }

void qtImageVideoEncoder::updateBandwidth(int) { }

bool qtImageVideoEncoder::isFirstFrame() const
{
    return false;
}

bool qtImageVideoEncoder::isIntraFrame() const
{
    return true;
}

int qtImageVideoEncoder::encoding() const
{
    return jpegEncoding;
}

bool qtImageVideoEncoder::codesPicturesAlike() const
{
    return true;
}

void qtImageVideoEncoder::forceIntraFrame(int) { }
