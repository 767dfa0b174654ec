#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "qtImageVideoEncoder.h"

#include <QImage>

class QOpenGLFramebufferObject;

class qtImageVideoEncoderPrivate
{
public:
    //! Reads the framebuffer's picture, top row first, into frame; false without a context.
    bool readFramebuffer(QOpenGLFramebufferObject *framebuffer);

    QByteArray output; // the JPEG file of the last frame
    QSize outputSize; // from initialize(), then the size of each encoded picture
    QImage frame; // the last picture read back, its memory reused while the size stays
};
