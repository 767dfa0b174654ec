#include "cudaDeviceSelection.h"

#include "cudaResultText.h"
#include "huxCudaApi.h"

#include <iterator>

namespace {

struct CoresPerMultiprocessor
{
    int version; // 0xMm: major, minor
    int cores;
};

const CoresPerMultiprocessor coreTable[] = {
    { 0x30, 192 }, { 0x32, 192 }, { 0x35, 192 }, { 0x37, 192 }, { 0x50, 128 }, { 0x52, 128 },
    { 0x53, 128 }, { 0x60, 64 },  { 0x61, 128 }, { 0x62, 128 }, { 0x70, 64 },  { 0x72, 64 },
    { 0x75, 64 },  { 0x80, 64 },  { 0x86, 128 }, { 0x87, 128 }, { 0x89, 128 }, { 0x90, 128 },
};

// CUcomputemode: no context can be created on the device
constexpr int computeModeProhibited = 2;

bool queryAttribute(CUdevice device, CUdevice_attribute attribute, int *value, QString *error)
{
    const CUresult result = cuDeviceGetAttribute(value, attribute, device);
    if (result == CUDA_SUCCESS)
        return true;
    *error = QStringLiteral("cuDeviceGetAttribute failed %1").arg(cudaResultText::text(result));
    return false;
}

} // namespace

namespace cudaDeviceSelection {

int coresPerMultiprocessor(int major, int minor)
{
    const int version = (major << 4) + minor;
    for (const CoresPerMultiprocessor &entry : coreTable) {
        if (entry.version == version)
            return entry.cores;
    }
    return coreTable[std::size(coreTable) - 1].cores;
}

int highestThroughputDevice(QString *error)
{
    int count = 0;
    const CUresult result = cuDeviceGetCount(&count);
    if (result != CUDA_SUCCESS) {
        *error = QStringLiteral("cuDeviceGetCount failed %1").arg(cudaResultText::text(result));
        return -1;
    }

    int best = -1;
    qint64 bestThroughput = -1;
    for (int ordinal = 0; ordinal < count; ++ordinal) {
        int mode = 0, multiprocessors = 0, clock = 0, major = 0, minor = 0;
        if (!queryAttribute(ordinal, CU_DEVICE_ATTRIBUTE_COMPUTE_MODE, &mode, error)
            || !queryAttribute(ordinal, CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT, &multiprocessors,
                               error)
            || !queryAttribute(ordinal, CU_DEVICE_ATTRIBUTE_CLOCK_RATE, &clock, error)
            || !queryAttribute(ordinal, CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MAJOR, &major, error)
            || !queryAttribute(ordinal, CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MINOR, &minor,
                               error))
            return -1;
        if (mode == computeModeProhibited)
            continue;
        const qint64 throughput =
            qint64(multiprocessors) * coresPerMultiprocessor(major, minor) * clock;
        if (throughput > bestThroughput) {
            best = ordinal;
            bestThroughput = throughput;
        }
    }
    if (best < 0)
        *error = count == 0 ? QStringLiteral("No CUDA device found")
                            : QStringLiteral("No CUDA device admits a context");
    return best;
}

} // namespace cudaDeviceSelection
