#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxAbstractVideoEncoder.h"
#include "huxTextureReadBack_p.h"

#include <QImage>

class huxAbstractVideoEncoderPrivate
{
public:
    unsigned int inputTexture = 0;
    QSize inputSize;
    // the texture's copy in memory, queued by the last grab
    huxTextureReadBack readBack;
    // the picture's size at the last grab that succeeded; empty: no picture
    QSize grabbedSize;
    bool flipVertical = false;
    // The last picture read back, and the one before it; each one's memory
    // is reused while nobody else holds it.
    QImage grabbedPicture;
    QImage sparePicture;
    // grabbedPicture is the picture of the last grab.
    bool grabbedPictureCurrent = false;
};
