#include "huxX264TestEncoder.h"
#include "huxX264TestEncoder_p.h"

#include "huxAbstractVideoEncoderFactory.h"
#include "huxGlErrorCheck.h"
#include "x264TestEncoderLogging.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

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

bool huxX264TestEncoderPrivate::readFramebuffer(QOpenGLFramebufferObject *framebuffer)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        qCWarning(lcX264TestEncoder) << "OpenGL context not valid.";
        return false;
    }
    if (picture.size() != framebuffer->size())
        picture = QImage(framebuffer->size(), QImage::Format_ARGB32);
    if (picture.isNull() || !framebuffer->bind()) {
        qCWarning(lcX264TestEncoder) << "Cannot read the grabbed picture";
        return false;
    }
    // The grab flips the window, so OpenGL's bottom row, read first, is the
    // window's top row. BGRA read as reversed 32-bit words is ARGB32 on any
    // byte order.
    QOpenGLFunctions *functions = context->functions();
    functions->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    functions->glReadPixels(0, 0, picture.width(), picture.height(), GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, picture.bits());
    framebuffer->release();
    return huxCheckGlError(__FILE__, __LINE__);
}

bool huxX264TestEncoderPrivate::convertToNv12()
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
    QOpenGLFramebufferObject *framebuffer = fbo();
    if (!framebuffer) {
        qCWarning(lcX264TestEncoder) << "Input is not set";
        return 1;
    }
    if (!d->stream.isOpen() || framebuffer->size() != d->stream.size()) {
        qCWarning(lcX264TestEncoder) << "The encoder is not initialized for" << framebuffer->size();
        return 1;
    }
    if (!d->readFramebuffer(framebuffer) || !d->convertToNv12())
        return 1;
    if (!d->stream.encode(d->luma.data(), d->chroma.data(), d->picture.width()))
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
