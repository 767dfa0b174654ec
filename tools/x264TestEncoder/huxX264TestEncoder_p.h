#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the x264TestEncoder API. It may change without notice.
//

#include "huxX264PictureEncoder.h"

#include <vector>

class QImage;

class huxX264TestEncoderPrivate
{
public:
    // Converts the grabbed picture (ARGB32) into luma and chroma.
    bool convertToNv12(const QImage &picture);

    huxX264PictureEncoder stream;
    std::vector<unsigned char> luma;
    std::vector<unsigned char> chroma;
    QByteArray output; // the access unit of the last frame; empty after a failure
    bool intraFrame = false;
    bool firstFrame = false;
    bool startPending = false; // the next encoded frame starts a new stream
};
