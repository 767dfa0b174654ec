#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxAbstractVideoDecoder.h"

#include <QOpenGLContext>
#include <QPointer>
#include <QSize>
#include <qopengl.h>

class QOpenGLFunctions;
class QOpenGLShader;
class QOpenGLShaderProgram;

class huxAbstractVideoDecoderPrivate
{
    Q_DECLARE_PUBLIC(huxAbstractVideoDecoder)
public:
    explicit huxAbstractVideoDecoderPrivate(huxAbstractVideoDecoder *q);

    //! Builds the NV12 shader and program on first use; false when they cannot be used.
    bool prepareNv12Program();
    /*!
     * Uploads one plane of an NV12 picture into the plane's texture on
     * texture unit plane (0 luma, 1 chroma), made on first use and kept
     * with its storage while the size stays; the unpack layout is the
     * caller's.
     */
    void uploadPlane(QOpenGLFunctions *functions, int plane, GLint internalFormat,
                     const QSize &size, GLenum format, const unsigned char *pixels);
    //! Deletes the plane textures in the current context, when there is one.
    void deletePlaneTextures();

    huxAbstractVideoDecoder *q_ptr;
    // both are children of the decoder and built in the thread of the first NV12 draw
    QOpenGLShader *nv12Shader = nullptr;
    QOpenGLShaderProgram *nv12Program = nullptr;
    // the luma and chroma planes of the last NV12 picture drawn, their
    // sizes, and the context they were made in
    GLuint planeTextures[2] = {};
    QSize planeSizes[2];
    QPointer<QOpenGLContext> planeContext;
    huxAbstractVideoDecoder::AccelerationType accelerationType =
        huxAbstractVideoDecoder::AutomaticAcceleration;
};
