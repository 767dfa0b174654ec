#include "qtImageVideoEncoder.h"
#include "qtImageVideoEncoder_p.h"

#include "huxGlErrorCheck.h"
#include "telvoraCoreLogging.h"

#include <QBuffer>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

namespace {
// the encoding a frame packet carries for JPEG frames
constexpr int jpegEncoding = 2;
} // namespace

bool qtImageVideoEncoderPrivate::readFramebuffer(QOpenGLFramebufferObject *framebuffer)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || !framebuffer->isValid())
        return false;
    // Each frame is read into the same memory, as the R, G, B rows the JPEG
    // writer takes without converting them: a new frame-sized image and a
    // per-pixel conversion every frame would cost a fifth of the compression.
    if (frame.size() != framebuffer->size() || !frame.isDetached())
        frame = QImage(framebuffer->size(), QImage::Format_RGB888);
    if (frame.isNull() || !framebuffer->bind())
        return false;
    QOpenGLFunctions *functions = context->functions();
    functions->glPixelStorei(GL_PACK_ALIGNMENT, 4); // QImage lines are 32-bit aligned
    functions->glReadPixels(0, 0, frame.width(), frame.height(), GL_RGB, GL_UNSIGNED_BYTE,
                            frame.bits());
    framebuffer->release();
    // OpenGL gives the bottom row first
    frame = std::move(frame).mirrored(false, true);
    return true;
}

qtImageVideoEncoder::qtImageVideoEncoder(QObject *parent)
    : huxAbstractVideoEncoder(parent)
    , d_ptr(new qtImageVideoEncoderPrivate)
{ }

qtImageVideoEncoder::~qtImageVideoEncoder() = default;

int qtImageVideoEncoder::update()
{
    Q_D(qtImageVideoEncoder);
    QOpenGLFramebufferObject *framebuffer = fbo();
    if (!framebuffer) {
        qCWarning(lcTelvoraCore) << "Input is not set";
        return 1;
    }
    if (!d->readFramebuffer(framebuffer))
        d->frame = QImage(); // nothing to write: reported as a failed encoding below
    huxCheckGlError(__FILE__, __LINE__);

    d->output.clear();
    QBuffer buffer(&d->output);
    buffer.open(QIODevice::WriteOnly);
    if (!d->frame.save(&buffer, "JPEG", -1)) {
        qCWarning(lcTelvoraCore) << "encoding image failed.";
        buffer.close();
        d->output.clear();
        return 1;
    }
    buffer.close();
    d->outputSize = d->frame.size();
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

void qtImageVideoEncoder::forceIntraFrame(int) { }
