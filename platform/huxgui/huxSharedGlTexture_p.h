#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxgui API. It may change without notice.
//

#include "huxSharedGlTexture.h"

#include <QMutex>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <atomic>
#include <memory>

class QImage;

// Announces the changes of a texture's picture to its readers' threads.
class huxSharedGlTextureNotifier : public QObject
{
    Q_OBJECT
signals:
    void pictureChanged();
};

class huxSharedGlTexturePrivate
{
public:
    // Makes the texture's own context current on its surface, creating both
    // on first use; the context that was current before is remembered.
    bool makeCurrent();
    // Gives the thread back the context that was current before makeCurrent().
    void restoreCurrent();
    // Creates or resizes the texture and uploads the picture, bottom row first.
    bool upload(const QImage &bottomUp);
    void deleteTexture();

    mutable QMutex mutex;
    unsigned int texture = 0;
    QSize size;
    // counted up under mutex; read by anyone
    std::atomic<quint64> generation { 0 };
    huxSharedGlTextureNotifier notifier;

    // The uploading context and its surface; GUI thread only.
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    QOpenGLContext *previousContext = nullptr;
    QSurface *previousSurface = nullptr;
};
