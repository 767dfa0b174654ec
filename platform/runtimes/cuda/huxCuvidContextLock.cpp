#include "huxCuvidContextLock.h"

huxCuvidContextLock::huxCuvidContextLock(CUcontext context)
    : m_context(context)
{ }

void huxCuvidContextLock::lock()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    m_released.wait(locker, [&] { return m_depth == 0 || m_owner == self; });
    m_owner = self;
    ++m_depth;
}

bool huxCuvidContextLock::unlock()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    if (m_depth == 0 || m_owner != std::this_thread::get_id())
        return false;
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        m_released.notify_one();
    }
    return true;
}
