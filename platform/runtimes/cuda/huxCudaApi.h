#pragma once

// Prototypes of the CUDA driver and CUVID entry points that this tree's code
// calls directly. The types and signatures are the ones of the installed
// ffnvcodec headers, which only declare them as function types for dynamic
// loading; here each function type declares the function of that name, so a
// caller links against libcuda.so.1 / libnvcuvid.so.1 by soname.
//
// Where the driver's ABI gained a "_v2" version of an entry point, only the
// "_v2" name is declared: the driver keeps the plain name for the old entry
// point, which takes 32-bit device pointers and sizes (cuMemAlloc,
// cuMemcpyDtoH, ...) or has the old context semantics (cuCtxCreate,
// cuCtxDestroy, ...), and must not be called with the "_v2" signature.

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_nvcuvid.h>

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

// libcuda.so.1: initialisation and devices
tcuInit cuInit;
tcuDeviceGetCount cuDeviceGetCount;
tcuDeviceGet cuDeviceGet;
tcuDeviceGetAttribute cuDeviceGetAttribute;
tcuDeviceGetName cuDeviceGetName;
tcuDeviceComputeCapability cuDeviceComputeCapability;

// libcuda.so.1: contexts (per-thread current-context stacks)
tcuCtxCreate_v2 cuCtxCreate_v2;
tcuCtxDestroy_v2 cuCtxDestroy_v2;
tcuCtxPushCurrent_v2 cuCtxPushCurrent_v2;
tcuCtxPopCurrent_v2 cuCtxPopCurrent_v2;
tcuCtxGetDevice cuCtxGetDevice;

// libcuda.so.1: device memory
tcuMemAlloc_v2 cuMemAlloc_v2;
tcuMemFree_v2 cuMemFree_v2;
tcuMemcpyHtoD_v2 cuMemcpyHtoD_v2;
tcuMemcpyDtoH_v2 cuMemcpyDtoH_v2;
tcuMemcpy2D_v2 cuMemcpy2D_v2;

// libcuda.so.1: error texts
tcuGetErrorName cuGetErrorName;
tcuGetErrorString cuGetErrorString;

// libnvcuvid.so.1: context locks
tcuvidCtxLockCreate cuvidCtxLockCreate;
tcuvidCtxLockDestroy cuvidCtxLockDestroy;

// libnvcuvid.so.1: decoder
tcuvidCreateDecoder cuvidCreateDecoder;
tcuvidDestroyDecoder cuvidDestroyDecoder;
tcuvidDecodePicture cuvidDecodePicture;
tcuvidMapVideoFrame64 cuvidMapVideoFrame64;
tcuvidUnmapVideoFrame64 cuvidUnmapVideoFrame64;

// libnvcuvid.so.1: video parser
tcuvidCreateVideoParser cuvidCreateVideoParser;
tcuvidParseVideoData cuvidParseVideoData;
tcuvidDestroyVideoParser cuvidDestroyVideoParser;

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop
