#pragma once

#include "huxCudaHandleRegistry.h"

#include <ffnvcodec/dynlink_cuda.h>

// The live contexts of the process and each thread's current-context stack,
// with the driver API's rules: a new context is pushed on the creating
// thread's stack; destroying a context pops it from the calling thread's stack
// when it is on top there, while other threads that still have it current get
// CUDA_ERROR_CONTEXT_IS_DESTROYED from calls that need it.
class huxCudaContextRegistry
{
public:
    static huxCudaContextRegistry &instance();

    CUcontext create(CUdevice device);
    CUresult destroy(CUcontext context);
    CUresult push(CUcontext context);
    CUresult pop(CUcontext *context);
    // the context on top of the calling thread's stack
    CUresult current(CUcontext *context) const;
    CUresult check(CUcontext context) const;
    CUresult device(CUcontext context, CUdevice *device) const;

    int liveCount() const;
    int stackDepth() const;

private:
    struct Context
    {
        CUdevice device;
    };

    huxCudaContextRegistry();

    huxCudaHandleRegistry<CUcontext, Context> m_contexts;
};
