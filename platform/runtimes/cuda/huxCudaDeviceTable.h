#pragma once

#include <ffnvcodec/dynlink_cuda.h>

// The simulated GPUs. Their number follows the switch
// HUX_CUDA_STANDIN_DEVICE_COUNT (default 1, at most count()); their
// properties differ so that a choice by peak throughput means something.
class huxCudaDeviceTable
{
public:
    static constexpr int MaximumDeviceCount = 4;

    static int count();
    static bool isValid(CUdevice device);
    static const char *name(CUdevice device);
    static CUresult attribute(CUdevice device, CUdevice_attribute attribute, int *value);
};
