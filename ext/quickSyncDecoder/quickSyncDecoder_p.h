#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the plug-in's API. It may change without notice.
//

#include "quickSyncBitstream.h"
#include "quickSyncDecoder.h"
#include "quickSyncSurfacePool.h"

#include <mfx/mfxvideo++.h>

#include <memory>

class quickSyncDecoderPrivate
{
public:
    bool openSession(huxAbstractVideoDecoder::AccelerationType acceleration);
    void closeSession();
    void freeStream();

    //! Reads the stream header and sets up decoder, video processing and surfaces.
    mfxStatus setUpStream();
    //! Decodes one picture; a sync point comes with MFX_ERR_NONE or a warning.
    mfxStatus decodePicture(mfxSyncPoint *syncPoint);
    //! Converts the decoded picture into a free RGB4 surface and waits for it.
    mfxStatus convertPicture(mfxSyncPoint decodeSyncPoint, mfxFrameSurface1 **converted);

    MFXVideoSession session;
    bool sessionOpen = false;
    // The wrappers take the session's handle when they are made: after the session opened.
    std::unique_ptr<MFXVideoDECODE> decoder;
    std::unique_ptr<MFXVideoVPP> vpp;
    bool decoderInitialized = false;
    bool vppInitialized = false;

    quickSyncBitstream bitstream;
    quickSyncSurfacePool decodeSurfaces;
    quickSyncSurfacePool vppSurfaces;
    mfxFrameSurface1 *decodedSurface = nullptr;
    const mfxFrameSurface1 *output = nullptr; // null without a picture

    unsigned int texture = 0; // the texture the last upload allocated
    QSize textureSize;
    bool textureNeedsAllocation = true;

    QSize frameSize { -1, -1 };
    qint64 timestamp = 0;
    bool needsHeader = true;
    bool initialized = false;
};
