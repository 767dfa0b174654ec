#include "huxCudaResultTable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct ResultText
{
    int code;
    const char *name;
    const char *description;
};

const ResultText resultTexts[] = {
    { 0, "CUDA_SUCCESS", "no error" },
    { 1, "CUDA_ERROR_INVALID_VALUE", "invalid argument" },
    { 2, "CUDA_ERROR_OUT_OF_MEMORY", "out of memory" },
    { 3, "CUDA_ERROR_NOT_INITIALIZED", "initialization error" },
    { 4, "CUDA_ERROR_DEINITIALIZED", "driver shutting down" },
    { 46, "CUDA_ERROR_DEVICE_UNAVAILABLE", "CUDA-capable device(s) is/are busy or unavailable" },
    { 100, "CUDA_ERROR_NO_DEVICE", "no CUDA-capable device is detected" },
    { 101, "CUDA_ERROR_INVALID_DEVICE", "invalid device ordinal" },
    { 200, "CUDA_ERROR_INVALID_IMAGE", "device kernel image is invalid" },
    { 201, "CUDA_ERROR_INVALID_CONTEXT", "invalid device context" },
    { 205, "CUDA_ERROR_MAP_FAILED", "mapping of buffer object failed" },
    { 206, "CUDA_ERROR_UNMAP_FAILED", "unmapping of buffer object failed" },
    { 208, "CUDA_ERROR_ALREADY_MAPPED", "resource already mapped" },
    { 211, "CUDA_ERROR_NOT_MAPPED", "resource not mapped" },
    { 400, "CUDA_ERROR_INVALID_HANDLE", "invalid resource handle" },
    { 500, "CUDA_ERROR_NOT_FOUND", "named symbol not found" },
    { 600, "CUDA_ERROR_NOT_READY", "device not ready" },
    { 700, "CUDA_ERROR_ILLEGAL_ADDRESS", "an illegal memory access was encountered" },
    { 702, "CUDA_ERROR_LAUNCH_TIMEOUT", "the launch timed out and was terminated" },
    { 709, "CUDA_ERROR_CONTEXT_IS_DESTROYED", "context is destroyed" },
    { 719, "CUDA_ERROR_LAUNCH_FAILED", "unspecified launch failure" },
    { 800, "CUDA_ERROR_NOT_PERMITTED", "operation not permitted" },
    { 801, "CUDA_ERROR_NOT_SUPPORTED", "operation not supported" },
    { 999, "CUDA_ERROR_UNKNOWN", "unknown error" },
};

const ResultText *find(CUresult result)
{
    for (const ResultText &text : resultTexts) {
        if (text.code == static_cast<int>(result))
            return &text;
    }
    return nullptr;
}

} // namespace

const char *huxCudaResultTable::name(CUresult result)
{
    const ResultText *text = find(result);
    return text ? text->name : nullptr;
}

const char *huxCudaResultTable::description(CUresult result)
{
    const ResultText *text = find(result);
    return text ? text->description : nullptr;
}

bool huxCudaResultTable::fromText(const char *text, CUresult *result)
{
    if (!text || !*text)
        return false;
    for (const ResultText &known : resultTexts) {
        if (std::strcmp(known.name, text) == 0) {
            *result = static_cast<CUresult>(known.code);
            return true;
        }
    }
    char *end = nullptr;
    errno = 0;
    const long code = std::strtol(text, &end, 10);
    // CUresult holds the values 0 to 1023 (its largest code is 999)
    if (errno != 0 || *end != '\0' || code < 0 || code > 1023)
        return false;
    *result = static_cast<CUresult>(code);
    return true;
}
