#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the cuvidFrameDecoder API. It may change without notice.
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
    //! Called in display order; null at the end of a stream.
    static int CUDAAPI handlePictureDisplay(void *user, CUVIDPARSERDISPINFO *display);
    //! Copies the picture into the host frame.
    int showPicture(const CUVIDPARSERDISPINFO &display);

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
    bool pictureShown = false; // the last update() put a picture into frame
};
