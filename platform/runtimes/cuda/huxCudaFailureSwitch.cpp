#include "huxCudaFailureSwitch.h"

#include "huxCudaResultTable.h"
#include "huxCudaStandInSwitches.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

const char *switchValue(const std::string &name)
{
    return std::getenv((huxCudaStandInSwitch::prefix + name).c_str());
}

} // namespace

CUresult huxCudaFailureSwitch::injected(const char *step)
{
    CUresult result = CUDA_SUCCESS;
    if (!huxCudaResultTable::fromText(switchValue(std::string("FAIL_") + step), &result))
        return CUDA_SUCCESS;
    return result;
}

long huxCudaFailureSwitch::number(const char *name, long fallback)
{
    const char *text = switchValue(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' ? value : fallback;
}
