#include "huxMfxSwitches.h"

#include <cstdlib>
#include <cstring>

namespace {

int nonNegativeNumber(const char *name)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return 0;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return value > 0 && value < 1000000 ? int(value) : 0;
}

} // namespace

huxMfxSwitches huxMfxSwitches::fromEnvironment()
{
    huxMfxSwitches switches;
    const char *hardware = std::getenv("HUX_MFX_STANDIN_ALLOW_HARDWARE");
    switches.allowHardware = hardware && std::strcmp(hardware, "1") == 0;
    const char *stuck = std::getenv("HUX_MFX_STANDIN_STUCK_SYNC");
    switches.stuckSync = stuck && std::strcmp(stuck, "1") == 0;
    switches.deviceBusyAnswers = nonNegativeNumber("HUX_MFX_STANDIN_DEVICE_BUSY");
    switches.moreSurfaceAnswers = nonNegativeNumber("HUX_MFX_STANDIN_MORE_SURFACE");
    switches.keptLockedSurfaces = nonNegativeNumber("HUX_MFX_STANDIN_KEEP_LOCKED");
    switches.decodeErrorAccessUnit = nonNegativeNumber("HUX_MFX_STANDIN_DECODE_ERROR");

    // "N:status" picks the status the N-th access unit fails with
    if (const char *error = std::getenv("HUX_MFX_STANDIN_DECODE_ERROR")) {
        if (const char *colon = std::strchr(error, ':')) {
            const long status = std::strtol(colon + 1, nullptr, 10);
            if (status < 0 && status != MFX_ERR_MORE_DATA && status != MFX_ERR_MORE_SURFACE)
                switches.decodeErrorStatus = mfxStatus(status);
        }
    }
    return switches;
}
