#pragma once

#include "huxMfxStandInCounters.h"

#include <atomic>
#include <cstdint>

// Process-wide counters behind huxMfxStandInCounters(); updated by the
// sessions, decoders, video processors and task queues of the runtime.
class huxMfxCounters
{
public:
    static std::atomic<int64_t> liveSessions;
    static std::atomic<int64_t> sessionsOpened;
    static std::atomic<int64_t> liveDecoders;
    static std::atomic<int64_t> liveVpps;
    static std::atomic<int64_t> pendingTasks;
    static std::atomic<int64_t> surfaceLocks;
    static std::atomic<int64_t> framesDecoded;
    static std::atomic<int64_t> framesProcessed;

    static HuxMfxStandInCounters snapshot();
};
