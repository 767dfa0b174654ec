#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the x264TestEncoder API. It may change without notice.
//

#include "huxX264PictureEncoder.h"

#include <cstdint> // before x264.h
#include <x264.h>

class huxX264PictureEncoderPrivate
{
public:
    ~huxX264PictureEncoderPrivate();

    // Sets the buffer verifier's rate and size for kbit/s at frames per second on the open stream.
    bool applyRateLimit(int kiloBitsPerSecond, int framesPerSecond);
    bool encodePicture(x264_picture_t *picture);

    x264_t *encoder = nullptr;
    QSize size;
    int openingFrameRate = 0; // the frame rate libx264 times the frames at
    int frameRate = 0;
    int bandwidth = 0;
    bool keyFrameRequested = false;
    QByteArray accessUnit;
    bool keyFrame = false;
};
