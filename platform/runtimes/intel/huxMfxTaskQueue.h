#pragma once

#include <mfx/mfxcommon.h>
#include <mfx/mfxstructures.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// The asynchronous operations of one session. Each operation locks the
// surfaces it uses and hands out a sync point; its pixels are written only
// when it completes. Operations complete in submission order, at the latest
// when their sync point or a later one is synchronised, or when the session's
// components close.
class huxMfxTaskQueue
{
public:
    huxMfxTaskQueue() = default;
    ~huxMfxTaskQueue();
    huxMfxTaskQueue(const huxMfxTaskQueue &) = delete;
    huxMfxTaskQueue &operator=(const huxMfxTaskQueue &) = delete;

    mfxSyncPoint submit(std::vector<mfxFrameSurface1 *> surfaces, std::function<void()> work);
    mfxStatus synchronize(mfxSyncPoint point);
    void completeAll();

private:
    struct Task
    {
        uint64_t id;
        std::vector<mfxFrameSurface1 *> surfaces;
        std::function<void()> work;
    };

    void completeUpTo(uint64_t id);

    std::deque<Task> m_tasks;
    uint64_t m_lastIssued = 0;
};
