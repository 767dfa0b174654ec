#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxAbstractVideoEncoder.h"

#include <QImage>
#include <QOpenGLFramebufferObject>

#include <memory>

class huxAbstractVideoEncoderPrivate
{
public:
    unsigned int inputTexture = 0;
    QSize inputSize;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    bool flipVertical = false;
    // The last picture read back, and the one before it; each one's memory
    // is reused while nobody else holds it.
    QImage grabbedPicture;
    QImage sparePicture;
    // grabbedPicture shows the framebuffer as the last grab left it.
    bool grabbedPictureCurrent = false;
};
