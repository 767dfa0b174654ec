#include "huxMfxCounters.h"

std::atomic<int64_t> huxMfxCounters::liveSessions { 0 };
std::atomic<int64_t> huxMfxCounters::sessionsOpened { 0 };
std::atomic<int64_t> huxMfxCounters::liveDecoders { 0 };
std::atomic<int64_t> huxMfxCounters::liveVpps { 0 };
std::atomic<int64_t> huxMfxCounters::pendingTasks { 0 };
std::atomic<int64_t> huxMfxCounters::surfaceLocks { 0 };
std::atomic<int64_t> huxMfxCounters::framesDecoded { 0 };
std::atomic<int64_t> huxMfxCounters::framesProcessed { 0 };

HuxMfxStandInCounters huxMfxCounters::snapshot()
{
    HuxMfxStandInCounters counters;
    counters.liveSessions = liveSessions;
    counters.sessionsOpened = sessionsOpened;
    counters.liveDecoders = liveDecoders;
    counters.liveVpps = liveVpps;
    counters.pendingTasks = pendingTasks;
    counters.surfaceLocks = surfaceLocks;
    counters.framesDecoded = framesDecoded;
    counters.framesProcessed = framesProcessed;
    return counters;
}
