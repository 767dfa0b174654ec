#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBandedJpegCompressor.h"
#include "qtImageVideoEncoder.h"

class qtImageVideoEncoderPrivate
{
public:
    huxBandedJpegCompressor compressor; // at the quality Qt's JPEG writer takes by default
    QByteArray output; // the JPEG file of the last frame
    QSize outputSize; // from initialize(), then the size of each encoded picture
};
