#include "huxMfxTaskQueue.h"

#include "huxMfxCounters.h"
#include "huxMfxSurface.h"

huxMfxTaskQueue::~huxMfxTaskQueue()
{
    completeAll();
}

mfxSyncPoint huxMfxTaskQueue::submit(std::vector<mfxFrameSurface1 *> surfaces,
                                     std::function<void()> work)
{
    for (mfxFrameSurface1 *surface : surfaces)
        huxMfxSurface::lock(surface);
    const uint64_t id = ++m_lastIssued;
    m_tasks.push_back(Task { id, std::move(surfaces), std::move(work) });
    ++huxMfxCounters::pendingTasks;
    // a sync point is an opaque handle: the task's number, never null
    return reinterpret_cast<mfxSyncPoint>(static_cast<uintptr_t>(id));
}

mfxStatus huxMfxTaskQueue::synchronize(mfxSyncPoint point)
{
    if (!point)
        return MFX_ERR_NULL_PTR;
    const uint64_t id = reinterpret_cast<uintptr_t>(point);
    if (id > m_lastIssued)
        return MFX_ERR_NOT_FOUND;
    completeUpTo(id);
    return MFX_ERR_NONE;
}

void huxMfxTaskQueue::completeAll()
{
    completeUpTo(m_lastIssued);
}

void huxMfxTaskQueue::completeUpTo(uint64_t id)
{
    while (!m_tasks.empty() && m_tasks.front().id <= id) {
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        if (task.work)
            task.work();
        for (mfxFrameSurface1 *surface : task.surfaces)
            huxMfxSurface::unlock(surface);
        --huxMfxCounters::pendingTasks;
    }
}
