#include "huxCudaDeviceTable.h"

#include "huxCudaFailureSwitch.h"
#include "huxCudaResults.h"

#include <algorithm>

namespace {

struct DeviceDescription
{
    const char *name;
    int multiprocessors;
    int clockKHz;
    int major;
    int minor;
};

// Peak throughput (multiprocessors x cores per multiprocessor x clock): the
// first device leads among the first three, the fourth leads among all.
const DeviceDescription devices[huxCudaDeviceTable::MaximumDeviceCount] = {
    { "Hux Stand-in CUDA Device 0", 20, 1500000, 6, 1 },
    { "Hux Stand-in CUDA Device 1", 40, 1200000, 7, 5 },
    { "Hux Stand-in CUDA Device 2", 16, 1800000, 8, 6 },
    { "Hux Stand-in CUDA Device 3", 28, 1400000, 5, 2 },
};

// CU_DEVICE_ATTRIBUTE_COMPUTE_MODE value of a device open to every process
constexpr int computeModeDefault = 0;

} // namespace

int huxCudaDeviceTable::count()
{
    const long requested = huxCudaFailureSwitch::number("DEVICE_COUNT", 1);
    return static_cast<int>(std::clamp<long>(requested, 0, MaximumDeviceCount));
}

bool huxCudaDeviceTable::isValid(CUdevice device)
{
    return device >= 0 && device < count();
}

const char *huxCudaDeviceTable::name(CUdevice device)
{
    return isValid(device) ? devices[device].name : nullptr;
}

CUresult huxCudaDeviceTable::attribute(CUdevice device, CUdevice_attribute attribute, int *value)
{
    if (!isValid(device))
        return huxCudaResult::InvalidDevice;
    const DeviceDescription &description = devices[device];
    switch (attribute) {
    case CU_DEVICE_ATTRIBUTE_CLOCK_RATE:
        *value = description.clockKHz;
        return CUDA_SUCCESS;
    case CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT:
        *value = description.multiprocessors;
        return CUDA_SUCCESS;
    case CU_DEVICE_ATTRIBUTE_COMPUTE_MODE:
        *value = computeModeDefault;
        return CUDA_SUCCESS;
    case CU_DEVICE_ATTRIBUTE_INTEGRATED:
        *value = 0;
        return CUDA_SUCCESS;
    case CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MAJOR:
        *value = description.major;
        return CUDA_SUCCESS;
    case CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MINOR:
        *value = description.minor;
        return CUDA_SUCCESS;
    default:
        return huxCudaResult::InvalidValue;
    }
}
