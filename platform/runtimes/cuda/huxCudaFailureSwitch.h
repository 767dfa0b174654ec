#pragma once

#include <ffnvcodec/dynlink_cuda.h>

// Test switches of the stand-in runtime, read from the environment at each
// call so that a test can change them between cases:
//   HUX_CUDA_STANDIN_<name>       a number (HUX_CUDA_STANDIN_DEVICE_COUNT)
//   HUX_CUDA_STANDIN_FAIL_<step>  the result a step fails with, as a decimal
//                                 code or a result name
class huxCudaFailureSwitch
{
public:
    static CUresult injected(const char *step);
    static long number(const char *name, long fallback);
};
