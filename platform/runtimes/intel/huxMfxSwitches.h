#pragma once

#include <mfx/mfxdefs.h>

// Test switches of the runtime, read from the environment when a session is
// opened (see README.md). Without them the runtime behaves as a software
// implementation that never fails on its own.
struct huxMfxSwitches
{
    bool allowHardware = false; // HUX_MFX_STANDIN_ALLOW_HARDWARE=1
    int deviceBusyAnswers = 0; // HUX_MFX_STANDIN_DEVICE_BUSY=N
    int moreSurfaceAnswers = 0; // HUX_MFX_STANDIN_MORE_SURFACE=N
    int keptLockedSurfaces = 0; // HUX_MFX_STANDIN_KEEP_LOCKED=N
    int decodeErrorAccessUnit = 0; // HUX_MFX_STANDIN_DECODE_ERROR=N[:status]
    mfxStatus decodeErrorStatus = MFX_ERR_DEVICE_FAILED;
    bool stuckSync = false; // HUX_MFX_STANDIN_STUCK_SYNC=1

    static huxMfxSwitches fromEnvironment();
};
