#include "huxSharedGlTexture.h"
#include "huxSharedGlTexture_p.h"

#include "huxguiLogging.h"

#include <QCoreApplication>
#include <QImage>
#include <QMutexLocker>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <cstring>

namespace {

constexpr int BytesPerPixel = 4;
// what QWidget::grab() renders
constexpr QWidget::RenderFlags GrabFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren
                                         | QWidget::IgnoreMask);

// The formats the texture takes as they are: 32-bit pixels (B, G, R, A bytes
// on little-endian machines, read as whole 32-bit words).
bool isTextureFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

bool huxSharedGlTexturePrivate::makeCurrent()
{
    previousContext = QOpenGLContext::currentContext();
    previousSurface = previousContext ? previousContext->surface() : nullptr;

    if (!context) {
        QOpenGLContext *const share = QOpenGLContext::globalShareContext();
        if (!share) {
            qCWarning(lcHuxGui) << "No OpenGL share context: call"
                                << "huxSharedGlTexture::enableSharedContexts() before the"
                                << "application object";
            return false;
        }
        surface.reset(new QOffscreenSurface);
        surface->setFormat(share->format());
        surface->create();
        auto candidate = std::make_unique<QOpenGLContext>();
        candidate->setFormat(share->format());
        candidate->setShareContext(share);
        if (!candidate->create()) {
            qCWarning(lcHuxGui) << "Cannot create the shared texture's OpenGL context";
            return false;
        }
        context = std::move(candidate);
    }
    if (!context->makeCurrent(surface.get())) {
        qCWarning(lcHuxGui) << "Cannot make the shared texture's OpenGL context current";
        return false;
    }
    return true;
}

void huxSharedGlTexturePrivate::restoreCurrent()
{
    if (previousContext && previousContext != context.get())
        previousContext->makeCurrent(previousSurface);
    else if (!previousContext && context)
        context->doneCurrent();
    previousContext = nullptr;
    previousSurface = nullptr;
}

bool huxSharedGlTexturePrivate::upload(const QImage &bottomUp, int first, int count)
{
    QOpenGLFunctions *const gl = context->functions();
    while (gl->glGetError() != GL_NO_ERROR) { } // not ours to report

    if (!texture) {
        gl->glGenTextures(1, &texture);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        // Linear without mipmaps: the default minification filter samples
        // mipmap levels that never exist, leaving the texture incomplete
        // (black wherever it is drawn).
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        size = QSize();
    } else {
        gl->glBindTexture(GL_TEXTURE_2D, texture);
    }

    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // 32-bit pixels: every row is aligned
    if (bottomUp.size() != size) {
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bottomUp.width(), bottomUp.height(), 0,
                         GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.constBits());
    } else if (count > 0) {
        // whole rows, which lie one after the other in the picture
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, bottomUp.width(), count, GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.constScanLine(first));
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // Readers draw from the texture in their own contexts as soon as the lock
    // is free: the upload must be complete by then.
    gl->glFinish();

    const GLenum error = gl->glGetError();
    if (error != GL_NO_ERROR) {
        qCWarning(lcHuxGui).noquote()
            << QStringLiteral("Texture upload failed: OpenGL error 0x%1").arg(error, 0, 16);
        deleteTexture();
        return false;
    }
    size = bottomUp.size();
    return true;
}

bool huxSharedGlTexturePrivate::renderIntoPicture(QWidget *widget, const QRegion &changed)
{
    // A grab at another pixel ratio is larger than the widget; a picture
    // converted from the grab's format is not what a rendering gives.
    if (grabbed.isNull() || pictureWidget != widget || grabbed.size() != widget->size()
        || widget->devicePixelRatioF() != 1.0 || !isTextureFormat(grabbed.format())
        || size != grabbed.size() || !texture)
        return false;
    if (changed.isEmpty())
        return true;
    // As grab() renders the whole widget, onto a picture of the whole
    // widget's size, clipped to the region: transparent first where the
    // widget is not opaque.
    if (grabbed.hasAlphaChannel()) {
        QPainter painter(&grabbed);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &rect : changed)
            painter.fillRect(rect, Qt::transparent);
    }
    // render() puts the region's top-left corner at the offset given
    const QRect rows = changed.boundingRect();
    widget->render(&grabbed, rows.topLeft(), changed, GrabFlags);
    turnRows(rows.top(), rows.height());
    return true;
}

void huxSharedGlTexturePrivate::turnRows(int top, int count)
{
    const int height = grabbed.height();
    const std::size_t rowBytes = std::size_t(grabbed.width()) * BytesPerPixel;
    for (int y = top; y < top + count; ++y)
        std::memcpy(picture.scanLine(height - 1 - y), grabbed.constScanLine(y), rowBytes);
}

bool huxSharedGlTexturePrivate::uploadPicture(int first, int count)
{
    bool uploaded = false;
    {
        QMutexLocker lock(&mutex);
        if (!makeCurrent()) {
            restoreCurrent();
            return false;
        }
        uploaded = upload(picture, first, count);
        ++generation; // a failed upload deleted the texture: a change too
        restoreCurrent();
    }
    emit notifier.pictureChanged();
    return uploaded;
}

void huxSharedGlTexturePrivate::deleteTexture()
{
    if (texture)
        context->functions()->glDeleteTextures(1, &texture);
    texture = 0;
    size = QSize();
}

void huxSharedGlTexture::enableSharedContexts()
{
    if (QCoreApplication::instance())
        qCWarning(lcHuxGui) << "OpenGL contexts can be shared only when asked for before the"
                            << "application object exists";
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

huxSharedGlTexture::huxSharedGlTexture()
    : d_ptr(new huxSharedGlTexturePrivate)
{ }

huxSharedGlTexture::~huxSharedGlTexture()
{
    clear();
}

QOpenGLContext *huxSharedGlTexture::shareContext() const
{
    return QOpenGLContext::globalShareContext();
}

quint64 huxSharedGlTexture::generation() const
{
    Q_D(const huxSharedGlTexture);
    return d->generation.load();
}

QMetaObject::Connection huxSharedGlTexture::onPictureChanged(const QObject *receiver,
                                                             std::function<void()> slot) const
{
    Q_D(const huxSharedGlTexture);
    return QObject::connect(&d->notifier, &huxSharedGlTextureNotifier::pictureChanged, receiver,
                            std::move(slot));
}

QMutex *huxSharedGlTexture::mutex() const
{
    Q_D(const huxSharedGlTexture);
    return &d->mutex;
}

unsigned int huxSharedGlTexture::textureId() const
{
    Q_D(const huxSharedGlTexture);
    return d->texture;
}

QSize huxSharedGlTexture::textureSize() const
{
    Q_D(const huxSharedGlTexture);
    return d->size;
}

bool huxSharedGlTexture::updateFromWidget(QWidget *widget)
{
    Q_D(huxSharedGlTexture);
    if (!widget) {
        qCWarning(lcHuxGui) << "No widget to render into the shared texture";
        return false;
    }
    // Rendering the widget does not touch the texture: readers may go on
    // meanwhile.
    d->grabbed = widget->grab().toImage();
    d->pictureWidget = widget;
    if (d->grabbed.isNull()) {
        qCWarning(lcHuxGui) << "Cannot render" << widget << "into the shared texture";
        return false;
    }
    if (!isTextureFormat(d->grabbed.format())) {
        d->picture =
            d->grabbed.convertToFormat(QImage::Format_ARGB32_Premultiplied).mirrored(false, true);
        return d->uploadPicture(0, d->picture.height());
    }
    // bottom row first, into the picture kept for that (nobody else holds it)
    if (d->picture.size() != d->grabbed.size() || d->picture.format() != d->grabbed.format())
        d->picture = QImage(d->grabbed.size(), d->grabbed.format());
    d->turnRows(0, d->grabbed.height());
    return d->uploadPicture(0, d->picture.height());
}

bool huxSharedGlTexture::updateFromWidget(QWidget *widget, const QRegion &changed)
{
    Q_D(huxSharedGlTexture);
    if (!widget)
        return updateFromWidget(widget);
    const QRegion part = changed & widget->rect();
    if (!d->renderIntoPicture(widget, part))
        return updateFromWidget(widget);
    if (part.isEmpty())
        return true; // the texture shows the widget already
    // texture rows count from the widget's bottom row
    const QRect rows = part.boundingRect();
    return d->uploadPicture(d->picture.height() - 1 - rows.bottom(), rows.height());
}

void huxSharedGlTexture::clear()
{
    Q_D(huxSharedGlTexture);
    {
        QMutexLocker lock(&d->mutex);
        if (!d->texture)
            return;
        if (d->makeCurrent())
            d->deleteTexture();
        else
            d->texture = 0; // the context is gone with its objects
        d->size = QSize();
        ++d->generation;
        d->restoreCurrent();
    }
    emit d->notifier.pictureChanged();
}
