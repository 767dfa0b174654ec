#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxAbstractVideoEncoder.h"
#include "huxTextureReadBack_p.h"

class huxAbstractVideoEncoderPrivate
{
public:
    unsigned int inputTexture = 0;
    QSize inputSize;
    bool flipVertical = false;
    // The copy of the texture queued by the last grab, and its pictures:
    // each is reused once nobody else holds it.
    huxTextureReadBack readBack;
};
