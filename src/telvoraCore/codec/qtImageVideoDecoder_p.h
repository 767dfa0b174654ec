#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxTurboJpegReader.h"
#include "qtImageVideoDecoder.h"

class qtImageVideoDecoderPrivate
{
public:
    QByteArray input;
    qint64 timestamp = 0;
    QImage image; // null until a decode succeeds, cleared at the start of each update()
    QSize frameSize;
    bool initialized = false;
    huxTurboJpegReader turboJpeg; // colour JPEG files; Qt's reader takes the rest
};
