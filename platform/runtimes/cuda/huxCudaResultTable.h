#pragma once

#include <ffnvcodec/dynlink_cuda.h>

// Names and descriptions of the driver's result codes, as cuGetErrorName and
// cuGetErrorString give them.
class huxCudaResultTable
{
public:
    // nullptr for a code the driver does not know
    static const char *name(CUresult result);
    static const char *description(CUresult result);
    // a decimal code or a result name ("CUDA_ERROR_OUT_OF_MEMORY")
    static bool fromText(const char *text, CUresult *result);
};
