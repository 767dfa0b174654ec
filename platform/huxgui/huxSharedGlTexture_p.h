#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxgui API. It may change without notice.
//

#include "huxSharedGlTexture.h"

#include <QImage>
#include <QMutex>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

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
    // Uploads the rows [first, first + count) of the picture (bottom row
    // first) into the texture; the whole picture when the texture is to be
    // made or resized.
    bool upload(const QImage &bottomUp, int first, int count);
    // Renders the region of the widget again into grabbed, which holds the
    // widget's last picture, and turns the rows it covers into picture; false
    // when it cannot (the picture is of another widget or size, or a
    // rendering would not give the widget's grab).
    bool renderIntoPicture(QWidget *widget, const QRegion &changed);
    // Copies the rows [top, top + count) of grabbed into picture, bottom row first.
    void turnRows(int top, int count);
    // Uploads the rows of picture as upload() does, with the lock held and
    // the context current, and counts the change.
    bool uploadPicture(int first, int count);
    void deleteTexture();

    mutable QMutex mutex;
    unsigned int texture = 0;
    QSize size;
    // counted up under mutex; read by anyone
    std::atomic<quint64> generation { 0 };
    huxSharedGlTextureNotifier notifier;

    // The widget's picture as its last grab gave it (top row first), the
    // same bottom row first as the texture takes it, and the widget they
    // show, kept for updates of a part of it; GUI thread only.
    QImage grabbed;
    QImage picture;
    QPointer<QWidget> pictureWidget;

    // The uploading context and its surface; GUI thread only.
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    QOpenGLContext *previousContext = nullptr;
    QSurface *previousSurface = nullptr;
};
