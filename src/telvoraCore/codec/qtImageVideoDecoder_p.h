#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "qtImageVideoDecoder.h"

class qtImageVideoDecoderPrivate
{
public:
    QByteArray input;
    qint64 timestamp = 0;
    QImage image; // null until a decode succeeds, cleared at the start of each update()
    QSize frameSize;
    bool initialized = false;
};
