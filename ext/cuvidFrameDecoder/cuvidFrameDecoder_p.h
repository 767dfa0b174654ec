#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the plug-in's API. It may change without notice.
//

#include "cuvidFrameDecoder.h"
#include "cuvidHostFrame.h"
#include "huxCudaApi.h"

class cuvidFrameDecoderPrivate
{
public:
    ~cuvidFrameDecoderPrivate();

    //! Creates context, context lock, decoder and parser for frameSize; false when one fails.
    bool createSession();
    //! Releases what createSession() made, newest first.
    void destroySession();

    // parser callbacks, called synchronously inside cuvidParseVideoData()
    static int CUDAAPI handleVideoSequence(void *user, CUVIDEOFORMAT *format);
    static int CUDAAPI handlePictureDecode(void *user, CUVIDPICPARAMS *picture);
    int handlePictureDisplay(const CUVIDPARSERDISPINFO &display);

    QByteArray input;
    qint64 timestamp = 0;
    QSize frameSize { -1, -1 };
    QSize alignedSize { -1, -1 };
    CUdevice device = 0;
    int deviceIndex = 0;
    CUcontext context = nullptr;
    CUvideoctxlock contextLock = nullptr;
    CUvideodecoder decoder = nullptr;
    CUvideoparser parser = nullptr;
    bool initialized = false;
    cuvidHostFrame frame;
};
