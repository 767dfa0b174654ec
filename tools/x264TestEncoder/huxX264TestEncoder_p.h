#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the x264TestEncoder API. It may change without notice.
//

#include "huxX264PictureEncoder.h"

#include <QImage>

#include <vector>

class QOpenGLFramebufferObject;

class huxX264TestEncoderPrivate
{
public:
    // Reads the framebuffer into picture, the bottom row of OpenGL's first.
    bool readFramebuffer(QOpenGLFramebufferObject *framebuffer);
    bool convertToNv12();

    huxX264PictureEncoder stream;
    QImage picture; // the grabbed framebuffer, reused from frame to frame
    std::vector<unsigned char> luma;
    std::vector<unsigned char> chroma;
    QByteArray output; // the access unit of the last frame; empty after a failure
    bool intraFrame = false;
    bool firstFrame = false;
    bool startPending = false; // the next encoded frame starts a new stream
};
