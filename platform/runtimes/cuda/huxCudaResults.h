#pragma once

// The driver's result codes that the stand-in returns. The ffnvcodec headers
// name only four of them; the values are the driver's.

#include <ffnvcodec/dynlink_cuda.h>

namespace huxCudaResult {
constexpr CUresult Success = CUDA_SUCCESS;
constexpr CUresult InvalidValue = static_cast<CUresult>(1);
constexpr CUresult OutOfMemory = static_cast<CUresult>(2);
constexpr CUresult NotInitialized = static_cast<CUresult>(3);
constexpr CUresult NoDevice = static_cast<CUresult>(100);
constexpr CUresult InvalidDevice = static_cast<CUresult>(101);
constexpr CUresult InvalidContext = static_cast<CUresult>(201);
constexpr CUresult InvalidHandle = static_cast<CUresult>(400);
constexpr CUresult NotReady = CUDA_ERROR_NOT_READY;
constexpr CUresult ContextIsDestroyed = static_cast<CUresult>(709);
constexpr CUresult NotSupported = static_cast<CUresult>(801);
constexpr CUresult Unknown = CUDA_ERROR_UNKNOWN;
} // namespace huxCudaResult
