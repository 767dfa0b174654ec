#include "huxMfxSession.h"

#include "huxMfxCounters.h"

#include <set>

namespace {

std::mutex registryMutex;
std::set<huxMfxSession *> openSessions;

bool versionSupported(const mfxVersion &requested)
{
    const mfxVersion own = huxMfxSession::version();
    return requested.Major < own.Major
        || (requested.Major == own.Major && requested.Minor <= own.Minor);
}

} // namespace

huxMfxSession::huxMfxSession(mfxIMPL implementation, const huxMfxSwitches &switches)
    : m_implementation(implementation)
    , m_switches(switches)
    , m_decoder(m_tasks, m_switches)
    , m_vpp(m_tasks, m_switches)
{
    ++huxMfxCounters::liveSessions;
    ++huxMfxCounters::sessionsOpened;
}

huxMfxSession::~huxMfxSession()
{
    --huxMfxCounters::liveSessions;
}

mfxVersion huxMfxSession::version()
{
    mfxVersion version;
    version.Major = MFX_VERSION_MAJOR;
    version.Minor = MFX_VERSION_MINOR;
    return version;
}

mfxStatus huxMfxSession::chooseImplementation(mfxIMPL requested, const huxMfxSwitches &switches,
                                              mfxIMPL *chosen)
{
    const mfxIMPL via = requested & 0x0f00;
    // no audio, and no Windows graphics interfaces on this platform
    if ((requested & MFX_IMPL_AUDIO) || via == MFX_IMPL_VIA_D3D9 || via == MFX_IMPL_VIA_D3D11)
        return MFX_ERR_UNSUPPORTED;

    const mfxIMPL hardware = MFX_IMPL_HARDWARE | MFX_IMPL_VIA_VAAPI;
    switch (MFX_IMPL_BASETYPE(requested)) {
    case MFX_IMPL_SOFTWARE:
        *chosen = MFX_IMPL_SOFTWARE;
        return MFX_ERR_NONE;
    case MFX_IMPL_AUTO:
    case MFX_IMPL_AUTO_ANY:
        *chosen = switches.allowHardware ? hardware : MFX_IMPL_SOFTWARE;
        return MFX_ERR_NONE;
    case MFX_IMPL_HARDWARE:
    case MFX_IMPL_HARDWARE_ANY:
    case MFX_IMPL_HARDWARE2:
    case MFX_IMPL_HARDWARE3:
    case MFX_IMPL_HARDWARE4:
        // there is no device; a test may still ask for a runtime that claims one
        if (!switches.allowHardware)
            return MFX_ERR_UNSUPPORTED;
        *chosen = hardware;
        return MFX_ERR_NONE;
    default:
        return MFX_ERR_UNSUPPORTED;
    }
}

mfxStatus huxMfxSession::open(const mfxInitParam &params, mfxSession *handle)
{
    if (!handle)
        return MFX_ERR_NULL_PTR;
    if (!versionSupported(params.Version))
        return MFX_ERR_UNSUPPORTED;
    const huxMfxSwitches switches = huxMfxSwitches::fromEnvironment();
    mfxIMPL implementation = MFX_IMPL_UNSUPPORTED;
    const mfxStatus status = chooseImplementation(params.Implementation, switches, &implementation);
    if (status != MFX_ERR_NONE)
        return status;

    huxMfxSession *session = new huxMfxSession(implementation, switches);
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        openSessions.insert(session);
    }
    *handle = reinterpret_cast<mfxSession>(session);
    return MFX_ERR_NONE;
}

mfxStatus huxMfxSession::close(mfxSession handle)
{
    huxMfxSession *session = reinterpret_cast<huxMfxSession *>(handle);
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        if (!openSessions.erase(session))
            return MFX_ERR_INVALID_HANDLE;
    }
    {
        // let a call still running on another thread finish first
        std::lock_guard<std::mutex> guard(session->m_mutex);
    }
    delete session;
    return MFX_ERR_NONE;
}

huxMfxSession *huxMfxSession::lock(mfxSession handle, std::unique_lock<std::mutex> *guard)
{
    huxMfxSession *session = reinterpret_cast<huxMfxSession *>(handle);
    std::lock_guard<std::mutex> registryGuard(registryMutex);
    if (!openSessions.count(session))
        return nullptr;
    *guard = std::unique_lock<std::mutex>(session->m_mutex);
    return session;
}
