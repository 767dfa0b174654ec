#include "huxSharedGlTexture.h"
#include "huxSharedGlTexture_p.h"

#include "huxguiLogging.h"

#include <QCoreApplication>
#include <QImage>
#include <QMutexLocker>
#include <QOpenGLFunctions>
#include <QPixmap>
#include <QWidget>

namespace {

// The widget's picture in a layout the texture takes as it is: 32-bit pixels
// (B, G, R, A bytes on little-endian machines, read as whole 32-bit words
// below) with the bottom row first.
QImage bottomUpPicture(QWidget *widget)
{
    QImage picture = widget->grab().toImage();
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        picture = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        break;
    }
    return std::move(picture).mirrored(false, true);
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

bool huxSharedGlTexturePrivate::upload(const QImage &bottomUp)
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
    } else {
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bottomUp.width(), bottomUp.height(), GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.constBits());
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
    const QImage picture = bottomUpPicture(widget);
    if (picture.isNull()) {
        qCWarning(lcHuxGui) << "Cannot render" << widget << "into the shared texture";
        return false;
    }

    bool uploaded = false;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->makeCurrent()) {
            d->restoreCurrent();
            return false;
        }
        uploaded = d->upload(picture);
        ++d->generation; // a failed upload deleted the texture: a change too
        d->restoreCurrent();
    }
    emit d->notifier.pictureChanged();
    return uploaded;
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
