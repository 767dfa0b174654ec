#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the quickSyncDecoder API. It may change without notice.
//

#include "quickSyncBitstream.h"
#include "quickSyncDecoder.h"
#include "quickSyncSurfacePool.h"

#include <mfx/mfxvideo++.h>

#include <QDeadlineTimer>

#include <memory>

class quickSyncDecoderPrivate
{
public:
    bool openSession(huxAbstractVideoDecoder::AccelerationType acceleration);
    void closeSession();
    void freeStream();

    //! Reads the stream header and sets up decoder, video processing and surfaces.
    mfxStatus setUpStream();
    /*!
     * Decodes one picture; a sync point comes with MFX_ERR_NONE or a warning.
     * A warning without a sync point after warningRetryLimit calls is
     * returned as it is; a device busy past deviceDeadline gives
     * MFX_ERR_DEVICE_FAILED.
     */
    mfxStatus decodePicture(mfxSyncPoint *syncPoint);
    //! Converts the decoded picture into a free RGB4 surface and waits for it.
    mfxStatus convertPicture(mfxSyncPoint decodeSyncPoint, mfxFrameSurface1 **converted);
    //! Waits for the operation until deviceDeadline; MFX_ERR_DEVICE_FAILED when it runs out.
    mfxStatus waitFor(mfxSyncPoint syncPoint);
    //! Sleeps a moment for a busy device; false, with a warning, once deviceDeadline has passed.
    bool waitWhileBusy();

    //! How long one update() may wait for the device, retries and waits together.
    static constexpr int deviceWaitLimitMs = 3000;
    //! How often a warning without a picture is answered by calling again.
    static constexpr int warningRetryLimit = 8;

    MFXVideoSession session;
    bool sessionOpen = false;
    // The wrappers take the session's handle when they are made: after the session opened.
    std::unique_ptr<MFXVideoDECODE> decoder;
    std::unique_ptr<MFXVideoVPP> vpp;
    bool decoderInitialized = false;
    bool vppInitialized = false;

    quickSyncBitstream bitstream;
    bool droppedInputWarned = false;
    QDeadlineTimer deviceDeadline; // of the running update()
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
