#pragma once

#include "huxMfxSwitches.h"

#include <mfx/mfxstructures.h>

#include <memory>

class huxMfxFrameConverter;
class huxMfxTaskQueue;

// The video processing of a session: converts (and scales) the crop
// rectangle of an NV12 input surface into the crop rectangle of an RGB4 or
// NV12 output surface with libswscale when the task completes.
class huxMfxVpp
{
public:
    huxMfxVpp(huxMfxTaskQueue &tasks, const huxMfxSwitches &switches);
    ~huxMfxVpp();
    huxMfxVpp(const huxMfxVpp &) = delete;
    huxMfxVpp &operator=(const huxMfxVpp &) = delete;

    static mfxStatus query(const mfxVideoParam *in, mfxVideoParam *out);
    static mfxStatus queryIOSurf(const mfxVideoParam *params, mfxFrameAllocRequest request[2]);

    mfxStatus init(const mfxVideoParam *params);
    mfxStatus reset(const mfxVideoParam *params);
    mfxStatus close();
    mfxStatus runFrameAsync(mfxFrameSurface1 *in, mfxFrameSurface1 *out, mfxSyncPoint *syncPoint);

private:
    static mfxStatus validate(const mfxVideoParam *params);

    huxMfxTaskQueue &m_tasks;
    const huxMfxSwitches m_switches;
    mfxVideoParam m_params {};
    bool m_initialized = false;
    int m_busyAnswersLeft = 0;
    std::shared_ptr<huxMfxFrameConverter> m_converter;
};
