#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the cudaStandIn API. It may change without notice.
//

// The interface between the stand-in libcuda.so.1, which owns every piece of
// driver state, and the stand-in libnvcuvid.so.1, which places its decoded
// frames in device memory and reports its live objects through it.

#include <ffnvcodec/dynlink_cuda.h>

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

typedef enum HuxCudaStandInObject {
    HuxCudaStandInContextLock,
    HuxCudaStandInDecoder,
    HuxCudaStandInParser,
    HuxCudaStandInMappedFrame,
    HuxCudaStandInOrderingDecoder
} HuxCudaStandInObject;

// The context on top of the calling thread's stack.
CUresult huxCudaStandInCurrentContext(CUcontext *context);
// CUDA_SUCCESS when the context is alive.
CUresult huxCudaStandInCheckContext(CUcontext context);
// Device memory owned by the context; *host is where its bytes live.
CUresult huxCudaStandInAllocate(CUcontext context, size_t bytes, CUdeviceptr *pointer,
                                unsigned char **host);
CUresult huxCudaStandInFree(CUdeviceptr pointer);
// The result a test asked the named step to fail with, CUDA_SUCCESS if none
// (environment variable HUX_CUDA_STANDIN_FAIL_<step>).
CUresult huxCudaStandInInjectedFailure(const char *step);
// A number-valued switch (HUX_CUDA_STANDIN_<name>), fallback when unset.
long huxCudaStandInSwitchNumber(const char *name, long fallback);
void huxCudaStandInTrack(HuxCudaStandInObject object, int delta);

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop
