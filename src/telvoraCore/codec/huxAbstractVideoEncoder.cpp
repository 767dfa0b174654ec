#include "huxAbstractVideoEncoder.h"
#include "huxAbstractVideoEncoder_p.h"

#include "huxGlErrorCheck.h"
#include "huxNv12Layout.h"
#include "huxRgbToNv12.h"
#include "telvoraCoreLogging.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObjectFormat>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_1_4>

#include <algorithm>
#include <utility>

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

QOpenGLFramebufferObject *huxAbstractVideoEncoder::createFbo(const QSize &size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    format.setMipmap(false);
    format.setTextureTarget(GL_TEXTURE_RECTANGLE);
    format.setInternalTextureFormat(GL_RGBA8);
    return new QOpenGLFramebufferObject(size, format);
}

QOpenGLFramebufferObject *huxAbstractVideoEncoder::fbo()
{
    Q_D(huxAbstractVideoEncoder);
    return d->fbo.get();
}

void huxAbstractVideoEncoder::setFlipVerticalWhenGrapping(bool flip)
{
    Q_D(huxAbstractVideoEncoder);
    d->flipVertical = flip;
}

bool huxAbstractVideoEncoder::grabInput()
{
    Q_D(huxAbstractVideoEncoder);
    d->grabbedPictureCurrent = false;
    huxCheckGlError(__FILE__, __LINE__);

    // The framebuffer object belongs to the current context: look at the
    // context before anything is made in it.
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        qCWarning(lcTelvoraCore) << "OpenGL context not valid.";
        return false;
    }
    auto *functions = context->versionFunctions<QOpenGLFunctions_1_4>();
    if (!functions || !functions->initializeOpenGLFunctions()) {
        qCWarning(lcTelvoraCore) << "OpenGL context has invalid functions.";
        return false;
    }

    const QSize targetSize = outputSize();
    if (d->fbo && d->fbo->size() != targetSize)
        d->fbo.reset();
    const bool isNew = !d->fbo;
    if (isNew)
        d->fbo.reset(createFbo(targetSize));
    huxCheckGlError(__FILE__, __LINE__);

    if (!d->fbo || !d->fbo->bind()) {
        qCWarning(lcTelvoraCore) << "FBO bind failed";
        return false;
    }
    huxCheckGlError(__FILE__, __LINE__);

    if (isNew) {
        functions->glClearColor(0.f, 0.f, 0.f, 0.f);
        functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        huxCheckGlError(__FILE__, __LINE__);
    }

    // The input lands in the lower-left corner at its own size; flipped, in
    // the upper-left corner with its first row at the top.
    const int originY = d->flipVertical ? targetSize.height() - d->inputSize.height() : 0;
    const GLfloat bottomT = d->flipVertical ? 1.f : 0.f;
    const GLfloat topT = d->flipVertical ? 0.f : 1.f;
    huxCheckGlError(__FILE__, __LINE__);

    functions->glViewport(0, originY, d->inputSize.width(), d->inputSize.height());
    functions->glMatrixMode(GL_PROJECTION);
    functions->glLoadIdentity();
    functions->glOrtho(0., 1., 0., 1., 1., -1.);
    functions->glMatrixMode(GL_MODELVIEW);
    functions->glLoadIdentity();
    huxCheckGlError(__FILE__, __LINE__);

    functions->glEnable(GL_TEXTURE_2D);
    functions->glBindTexture(GL_TEXTURE_2D, d->inputTexture);
    huxCheckGlError(__FILE__, __LINE__);

    functions->glBegin(GL_QUADS);
    functions->glTexCoord2f(0.f, bottomT);
    functions->glVertex2f(0.f, 0.f);
    functions->glTexCoord2f(0.f, topT);
    functions->glVertex2f(0.f, 1.f);
    functions->glTexCoord2f(1.f, topT);
    functions->glVertex2f(1.f, 1.f);
    functions->glTexCoord2f(1.f, bottomT);
    functions->glVertex2f(1.f, 0.f);
    functions->glEnd();
    huxCheckGlError(__FILE__, __LINE__);

    d->fbo->release();
    huxCheckGlError(__FILE__, __LINE__);
    return true;
}

QImage huxAbstractVideoEncoder::readGrabbedPicture()
{
    Q_D(huxAbstractVideoEncoder);
    d->grabbedPictureCurrent = false;
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || !d->fbo || !d->fbo->isValid())
        return QImage();
    // R, G, B rows are what the JPEG writer takes without converting them.
    // Two pictures take turns: while a caller holds the last one (the change
    // check keeps the picture sent last), the one before takes the next.
    QImage &picture = d->grabbedPicture;
    if (!picture.isDetached())
        std::swap(picture, d->sparePicture);
    const QSize size = d->fbo->size();
    if (picture.size() != size || !picture.isDetached())
        picture = QImage(size, QImage::Format_RGB888);
    if (picture.isNull() || !d->fbo->bind())
        return QImage();
    QOpenGLFunctions *functions = context->functions();
    functions->glPixelStorei(GL_PACK_ALIGNMENT, 4); // QImage lines are 32-bit aligned
    functions->glReadPixels(0, 0, size.width(), size.height(), GL_RGB, GL_UNSIGNED_BYTE,
                            picture.bits());
    d->fbo->release();
    huxCheckGlError(__FILE__, __LINE__);
    d->grabbedPictureCurrent = true;
    return picture;
}

QImage huxAbstractVideoEncoder::grabbedPicture()
{
    Q_D(huxAbstractVideoEncoder);
    return d->grabbedPictureCurrent ? d->grabbedPicture : readGrabbedPicture();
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
    if (image.format() != QImage::Format_ARGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied) {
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
        huxRgbToNv12::convertRowPair(topPixels, bottomPixels, width, yTop, yBottom, uvRow);
    }
    return true;
}
