#pragma once

#include "huxgui_export.h"

#include <QMetaObject>
#include <QScopedPointer>
#include <QSize>

#include <functional>

class QMutex;
class QObject;
class QOpenGLContext;
class QRegion;
class QWidget;
class huxSharedGlTexturePrivate;

/*!
 * The OpenGL texture a host renders its served window into, shared with the
 * threads that read it (the remote window server's video workers).
 *
 * Every context that uses the texture shares objects with the application's
 * global share context, which Qt makes only when enableSharedContexts() ran
 * before the application object was created.
 *
 * The host updates the texture in its GUI thread (updateFromWidget(),
 * clear()); the texture has a context and an offscreen surface of its own
 * for that. Readers lock mutex() and read textureId() and textureSize() while
 * they hold it; the host holds the same lock while it changes the texture and
 * has the upload finished before it lets go.
 *
 * The texture is a GL_TEXTURE_2D of RGBA8 texels whose first row is the
 * bottom row of the window, the usual OpenGL order: drawn with texture
 * coordinate t = 1 at the top, the window comes out upright.
 *
 * Every change of the texture's picture (an upload, clear()) counts up
 * generation() and is announced to the slots given to onPictureChanged(),
 * once the lock is free again: a reader that saw the generation it read last
 * knows the picture has not changed, without touching the texture.
 */
class HUXGUI_EXPORT huxSharedGlTexture
{
public:
    //! Asks Qt for the global share context; call before the application object.
    static void enableSharedContexts();

    huxSharedGlTexture();
    //! Deletes the texture. GUI thread; no reader may hold the lock.
    ~huxSharedGlTexture();

    //! The global share context, or null when enableSharedContexts() came too late.
    QOpenGLContext *shareContext() const;
    //! Guards the texture; held by readers while they draw from it. Any thread.
    QMutex *mutex() const;
    //! The texture name, 0 while there is no texture. Read with mutex() held.
    unsigned int textureId() const;
    //! The texture's size in texels. Read with mutex() held.
    QSize textureSize() const;
    /*!
     * How many times the picture changed (0 before the first upload).
     * Any thread, with or without mutex(); read with the lock held, it
     * belongs to the picture the lock guards.
     */
    quint64 generation() const;
    /*!
     * Calls slot in receiver's thread (queued when that is another thread)
     * after every change of the picture, until receiver or the texture goes.
     * Any thread.
     */
    QMetaObject::Connection onPictureChanged(const QObject *receiver,
                                             std::function<void()> slot) const;

    /*!
     * Renders the widget and uploads the picture into the texture, which is
     * made or resized as needed. GUI thread. False, with a warning, when
     * there is no OpenGL (no share context, no context, an empty widget); the
     * texture then keeps what it had.
     */
    bool updateFromWidget(QWidget *widget);
    /*!
     * As updateFromWidget(widget), for a widget of which only the changed
     * region (in its own coordinates) may look different since the last
     * update: only that region is rendered again, over the picture of the
     * last update, as grab() renders the whole widget, and only the rows
     * around it are uploaded. The texture then holds what
     * updateFromWidget(widget) would upload. The
     * whole widget is rendered when the texture holds no picture of this
     * widget at its size, or a part cannot be rendered as the whole widget
     * is (at a device pixel ratio other than 1). An empty region changes
     * nothing. GUI thread.
     */
    bool updateFromWidget(QWidget *widget, const QRegion &changed);
    //! Deletes the texture; textureId() is 0 afterwards. GUI thread.
    void clear();

private:
    Q_DISABLE_COPY(huxSharedGlTexture)
    Q_DECLARE_PRIVATE(huxSharedGlTexture)
    QScopedPointer<huxSharedGlTexturePrivate> d_ptr;
};
