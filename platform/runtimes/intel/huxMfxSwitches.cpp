#include "huxMfxSwitches.h"

#include "huxMfxStandInSwitches.h"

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
    const char *hardware = std::getenv(huxMfxStandInSwitch::allowHardware);
    switches.allowHardware = hardware && std::strcmp(hardware, "1") == 0;
    const char *stuck = std::getenv(huxMfxStandInSwitch::stuckSync);
    switches.stuckSync = stuck && std::strcmp(stuck, "1") == 0;
    switches.deviceBusyAnswers = nonNegativeNumber(huxMfxStandInSwitch::deviceBusy);
    switches.moreSurfaceAnswers = nonNegativeNumber(huxMfxStandInSwitch::moreSurface);
    switches.keptLockedSurfaces = nonNegativeNumber(huxMfxStandInSwitch::keepLocked);
    switches.decodeErrorAccessUnit = nonNegativeNumber(huxMfxStandInSwitch::decodeError);

    // "N:status" picks the status the N-th access unit fails with
    if (const char *error = std::getenv(huxMfxStandInSwitch::decodeError)) {
        if (const char *colon = std::strchr(error, ':')) {
            const long status = std::strtol(colon + 1, nullptr, 10);
            if (status < 0 && status != MFX_ERR_MORE_DATA && status != MFX_ERR_MORE_SURFACE)
                switches.decodeErrorStatus = mfxStatus(status);
        }
    }
    return switches;
}
