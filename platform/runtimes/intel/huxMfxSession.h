#pragma once

#include "huxMfxDecoder.h"
#include "huxMfxSwitches.h"
#include "huxMfxTaskQueue.h"
#include "huxMfxVpp.h"

#include <mfx/mfxcommon.h>
#include <mfx/mfxsession.h>

#include <mutex>

// One SDK session: the implementation it runs as, its task queue, its decoder
// and its video processing. The handle the caller holds is the object's
// address; only handles of open sessions are accepted.
class huxMfxSession
{
public:
    static mfxStatus open(const mfxInitParam &params, mfxSession *handle);
    static mfxStatus close(mfxSession handle);
    // the open session behind a handle, locked for one call; null otherwise
    static huxMfxSession *lock(mfxSession handle, std::unique_lock<std::mutex> *guard);

    mfxIMPL implementation() const { return m_implementation; }
    const huxMfxSwitches &switches() const { return m_switches; }
    static mfxVersion version();

    huxMfxTaskQueue &tasks() { return m_tasks; }
    huxMfxDecoder &decoder() { return m_decoder; }
    huxMfxVpp &vpp() { return m_vpp; }

private:
    huxMfxSession(mfxIMPL implementation, const huxMfxSwitches &switches);
    ~huxMfxSession();
    static mfxStatus chooseImplementation(mfxIMPL requested, const huxMfxSwitches &switches,
                                          mfxIMPL *chosen);

    std::mutex m_mutex;
    const mfxIMPL m_implementation;
    const huxMfxSwitches m_switches;
    huxMfxTaskQueue m_tasks; // declared before its users, so it is destroyed after them
    huxMfxDecoder m_decoder;
    huxMfxVpp m_vpp;
};
