// The exported C entry points of the stand-in libcuda.so.1: argument checks,
// the driver's initialisation rule and the injected failures; the work is
// done by the registries.

#include "huxCudaContextRegistry.h"
#include "huxCudaDeviceMemory.h"
#include "huxCudaDeviceTable.h"
#include "huxCudaFailureSwitch.h"
#include "huxCudaResultTable.h"
#include "huxCudaResults.h"

#include "huxCudaApi.h"
#include "huxCudaStandInCounters.h"
#include "huxCudaStandIn_p.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> driverInitialized { false };
std::atomic<int> liveObjects[HuxCudaStandInOrderingDecoder + 1];

// CU_CTX_SCHED_* (low three bits), CU_CTX_MAP_HOST, CU_CTX_LMEM_RESIZE_TO_MAX
constexpr unsigned int contextFlagMask = 0x1f;
constexpr unsigned int contextSchedulingMask = 0x07;

CUresult requireInitialized()
{
    return driverInitialized ? CUDA_SUCCESS : huxCudaResult::NotInitialized;
}

// the calling thread's current context, for calls that need one
CUresult requireCurrentContext(CUcontext *context)
{
    if (const CUresult result = requireInitialized())
        return result;
    return huxCudaContextRegistry::instance().current(context);
}

bool validContextFlags(unsigned int flags)
{
    const unsigned int scheduling = flags & contextSchedulingMask;
    return (flags & ~contextFlagMask) == 0 && scheduling != 3 && scheduling <= 4;
}

} // namespace

extern "C" {

CUresult cuInit(unsigned int flags)
{
    if (const CUresult injected = huxCudaFailureSwitch::injected("INIT"))
        return injected;
    if (flags != 0)
        return huxCudaResult::InvalidValue;
    if (huxCudaDeviceTable::count() == 0)
        return huxCudaResult::NoDevice;
    driverInitialized = true;
    return CUDA_SUCCESS;
}

CUresult cuDeviceGetCount(int *count)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (!count)
        return huxCudaResult::InvalidValue;
    *count = huxCudaDeviceTable::count();
    return CUDA_SUCCESS;
}

CUresult cuDeviceGet(CUdevice *device, int ordinal)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (!device)
        return huxCudaResult::InvalidValue;
    if (!huxCudaDeviceTable::isValid(ordinal))
        return huxCudaResult::InvalidDevice;
    *device = ordinal;
    return CUDA_SUCCESS;
}

CUresult cuDeviceGetAttribute(int *value, CUdevice_attribute attribute, CUdevice device)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (!value)
        return huxCudaResult::InvalidValue;
    return huxCudaDeviceTable::attribute(device, attribute, value);
}

CUresult cuDeviceGetName(char *name, int length, CUdevice device)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (!name || length <= 0)
        return huxCudaResult::InvalidValue;
    const char *deviceName = huxCudaDeviceTable::name(device);
    if (!deviceName)
        return huxCudaResult::InvalidDevice;
    const size_t copied = std::min(std::strlen(deviceName), static_cast<size_t>(length) - 1);
    std::memcpy(name, deviceName, copied);
    name[copied] = '\0';
    return CUDA_SUCCESS;
}

CUresult cuDeviceComputeCapability(int *major, int *minor, CUdevice device)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (!major || !minor)
        return huxCudaResult::InvalidValue;
    if (const CUresult result = huxCudaDeviceTable::attribute(
            device, CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MAJOR, major))
        return result;
    return huxCudaDeviceTable::attribute(device, CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MINOR,
                                         minor);
}

CUresult cuCtxCreate_v2(CUcontext *context, unsigned int flags, CUdevice device)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (!context || !validContextFlags(flags))
        return huxCudaResult::InvalidValue;
    if (!huxCudaDeviceTable::isValid(device))
        return huxCudaResult::InvalidDevice;
    if (const CUresult injected = huxCudaFailureSwitch::injected("CONTEXT"))
        return injected;
    *context = huxCudaContextRegistry::instance().create(device);
    return CUDA_SUCCESS;
}

CUresult cuCtxDestroy_v2(CUcontext context)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (const CUresult result = huxCudaContextRegistry::instance().destroy(context))
        return result;
    huxCudaDeviceMemory::instance().releaseContext(context);
    return CUDA_SUCCESS;
}

CUresult cuCtxPushCurrent_v2(CUcontext context)
{
    if (const CUresult result = requireInitialized())
        return result;
    if (const CUresult injected = huxCudaFailureSwitch::injected("PUSH"))
        return injected;
    return huxCudaContextRegistry::instance().push(context);
}

CUresult cuCtxPopCurrent_v2(CUcontext *context)
{
    if (const CUresult result = requireInitialized())
        return result;
    return huxCudaContextRegistry::instance().pop(context);
}

CUresult cuCtxGetDevice(CUdevice *device)
{
    CUcontext context = nullptr;
    if (const CUresult result = requireCurrentContext(&context))
        return result;
    if (!device)
        return huxCudaResult::InvalidValue;
    return huxCudaContextRegistry::instance().device(context, device);
}

CUresult cuMemAlloc_v2(CUdeviceptr *pointer, size_t bytes)
{
    CUcontext context = nullptr;
    if (const CUresult result = requireCurrentContext(&context))
        return result;
    if (!pointer)
        return huxCudaResult::InvalidValue;
    return huxCudaDeviceMemory::instance().allocate(context, bytes, pointer);
}

CUresult cuMemFree_v2(CUdeviceptr pointer)
{
    CUcontext context = nullptr;
    if (const CUresult result = requireCurrentContext(&context))
        return result;
    return huxCudaDeviceMemory::instance().free(pointer);
}

CUresult cuMemcpyHtoD_v2(CUdeviceptr destination, const void *source, size_t bytes)
{
    CUcontext context = nullptr;
    if (const CUresult result = requireCurrentContext(&context))
        return result;
    if (const CUresult injected = huxCudaFailureSwitch::injected("COPY"))
        return injected;
    return huxCudaDeviceMemory::instance().copyFromHost(destination, source, bytes);
}

CUresult cuMemcpyDtoH_v2(void *destination, CUdeviceptr source, size_t bytes)
{
    CUcontext context = nullptr;
    if (const CUresult result = requireCurrentContext(&context))
        return result;
    if (const CUresult injected = huxCudaFailureSwitch::injected("COPY"))
        return injected;
    return huxCudaDeviceMemory::instance().copyToHost(destination, source, bytes);
}

CUresult cuMemcpy2D_v2(const CUDA_MEMCPY2D *copy)
{
    CUcontext context = nullptr;
    if (const CUresult result = requireCurrentContext(&context))
        return result;
    if (!copy)
        return huxCudaResult::InvalidValue;
    if (const CUresult injected = huxCudaFailureSwitch::injected("COPY"))
        return injected;
    return huxCudaDeviceMemory::instance().copy2D(*copy);
}

CUresult cuGetErrorName(CUresult error, const char **text)
{
    if (!text)
        return huxCudaResult::InvalidValue;
    *text = huxCudaResultTable::name(error);
    return *text ? CUDA_SUCCESS : huxCudaResult::InvalidValue;
}

CUresult cuGetErrorString(CUresult error, const char **text)
{
    if (!text)
        return huxCudaResult::InvalidValue;
    *text = huxCudaResultTable::description(error);
    return *text ? CUDA_SUCCESS : huxCudaResult::InvalidValue;
}

// Counters for tests and the interface of the stand-in libnvcuvid.so.1.

HuxCudaStandInCounters huxCudaStandInCounters(void)
{
    const huxCudaContextRegistry &contexts = huxCudaContextRegistry::instance();
    const huxCudaDeviceMemory &memory = huxCudaDeviceMemory::instance();
    HuxCudaStandInCounters counters;
    counters.contexts = contexts.liveCount();
    counters.contextStackDepth = contexts.stackDepth();
    counters.allocations = memory.liveAllocations();
    counters.allocatedBytes = memory.liveBytes();
    counters.contextLocks = liveObjects[HuxCudaStandInContextLock];
    counters.decoders = liveObjects[HuxCudaStandInDecoder];
    counters.parsers = liveObjects[HuxCudaStandInParser];
    counters.mappedFrames = liveObjects[HuxCudaStandInMappedFrame];
    counters.orderingDecoders = liveObjects[HuxCudaStandInOrderingDecoder];
    return counters;
}

CUresult huxCudaStandInCurrentContext(CUcontext *context)
{
    return requireCurrentContext(context);
}

CUresult huxCudaStandInCheckContext(CUcontext context)
{
    if (const CUresult result = requireInitialized())
        return result;
    return huxCudaContextRegistry::instance().check(context);
}

CUresult huxCudaStandInAllocate(CUcontext context, size_t bytes, CUdeviceptr *pointer,
                                unsigned char **host)
{
    if (const CUresult result = huxCudaStandInCheckContext(context))
        return result;
    return huxCudaDeviceMemory::instance().allocate(context, bytes, pointer, host);
}

CUresult huxCudaStandInFree(CUdeviceptr pointer)
{
    return huxCudaDeviceMemory::instance().free(pointer);
}

CUresult huxCudaStandInInjectedFailure(const char *step)
{
    return huxCudaFailureSwitch::injected(step);
}

long huxCudaStandInSwitchNumber(const char *name, long fallback)
{
    return huxCudaFailureSwitch::number(name, fallback);
}

void huxCudaStandInTrack(HuxCudaStandInObject object, int delta)
{
    liveObjects[object] += delta;
}

} // extern "C"
