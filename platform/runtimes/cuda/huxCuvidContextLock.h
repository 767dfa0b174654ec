#pragma once

#include <ffnvcodec/dynlink_cuda.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// A CUVID context lock: serialises the use of one CUDA context between the
// application and the decoders it is handed to. The owning thread may lock
// it again; only the owner can unlock it.
class huxCuvidContextLock
{
public:
    explicit huxCuvidContextLock(CUcontext context);

    CUcontext context() const { return m_context; }
    void lock();
    // false when the calling thread does not hold the lock
    bool unlock();

private:
    const CUcontext m_context;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    int m_depth = 0;
};
