#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxAbstractVideoDecoder.h"

class QOpenGLShader;
class QOpenGLShaderProgram;

class huxAbstractVideoDecoderPrivate
{
    Q_DECLARE_PUBLIC(huxAbstractVideoDecoder)
public:
    explicit huxAbstractVideoDecoderPrivate(huxAbstractVideoDecoder *q);

    //! Builds the NV12 shader and program on first use; false when they cannot be used.
    bool prepareNv12Program();

    huxAbstractVideoDecoder *q_ptr;
    // both are children of the decoder and built in the thread of the first NV12 draw
    QOpenGLShader *nv12Shader = nullptr;
    QOpenGLShaderProgram *nv12Program = nullptr;
    huxAbstractVideoDecoder::AccelerationType accelerationType =
        huxAbstractVideoDecoder::AutomaticAcceleration;
};
