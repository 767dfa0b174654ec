#include "huxViewerLimits_p.h"

#include "huxRemoteWindowServerClient.h"
#include "huxSettingsManager.h"
#include "telvoraAppLogging.h"

#include <limits>

namespace {

int boundedSetting(const huxSettings::Setting &setting, int lowest, int highest)
{
    const int value = huxSettingsManager::instance()->valueAsInt(setting, true);
    const int bounded = qBound(lowest, value, highest);
    if (bounded != value)
        qCWarning(lcTelvoraApp).nospace().noquote()
            << "Setting " << setting.path() << " = " << value << " out of range " << lowest << ".."
            << highest << "; using " << bounded;
    return bounded;
}

} // namespace

huxViewerLimits huxViewerLimits::fromSettings()
{
    namespace Telvora = huxSettings::Telvora;
    using Client = huxRemoteWindowServerClient;
    huxViewerLimits limits;
    limits.maxClients =
        boundedSetting(Telvora::maxViewersPerSession, 1, std::numeric_limits<int>::max());
    limits.joinedMaxFrameRate = boundedSetting(Telvora::maxJoinedViewerFramesPerSecond,
                                               Client::MinFrameRateWish, Client::MaxFrameRateWish);
    limits.joinedMaxBandwidth = boundedSetting(Telvora::maxJoinedViewerBandwidth,
                                               Client::MinBandwidthWish, Client::MaxBandwidthWish);
    return limits;
}
