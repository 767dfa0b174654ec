#pragma once

#include <ffnvcodec/dynlink_cuda.h>

// Test switches of the stand-in runtime (huxCudaStandInSwitches.h), read
// from the environment at each call so that a test can change them between
// cases.
class huxCudaFailureSwitch
{
public:
    static CUresult injected(const char *step);
    static long number(const char *name, long fallback);
};
