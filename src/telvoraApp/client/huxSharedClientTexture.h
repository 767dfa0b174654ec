#pragma once

#include <QMutex>
#include <QSize>
#include <qopengl.h>

class QOffscreenSurface;
class QOpenGLContext;

/*!
 * The OpenGL hand-over between the decoder worker (decoder thread), which
 * renders every new picture into texture, and the OpenGL view (GUI thread),
 * which draws it.
 *
 * Every field but mutex is read and written with mutex held; the decoder
 * holds it for the whole render, so a view sees either the previous picture
 * or the new one. textureSize describes what texture holds; windowSize and
 * frameId are written only after a successful render.
 *
 * The client program creates the record, sets shareContext and surface
 * before the decoder thread starts and keeps the record alive until the
 * program ends. Neither pointer is owned; the texture is never deleted by
 * the decoder.
 */
struct huxSharedClientTexture
{
    QMutex mutex;
    GLuint texture = 0; //!< 0 until the decoder creates it
    QSize textureSize = QSize(-1, -1);
    QSize windowSize = QSize(-1, -1); //!< the served window the newest picture belongs to
    quint32 frameId = 0; //!< the server's number of the frame the newest picture came in
    QOpenGLContext *shareContext = nullptr; //!< the decoder's context shares objects with it
    QOffscreenSurface *surface = nullptr; //!< the decoder makes its context current on it
};
