#include "huxFailedJoinLimiter.h"

#include "telvoraCoreLogging.h"

namespace {

// beyond this many peers the ended windows are dropped
constexpr int PrunedPeerCount = 1024;

} // namespace

huxFailedJoinLimiter::huxFailedJoinLimiter(int maxFailures, int windowMs)
    : m_maxFailures(maxFailures)
    , m_windowMs(windowMs)
{ }

bool huxFailedJoinLimiter::isBlocked(const QHostAddress &peer)
{
    const auto window = m_windows.find(peer);
    if (window == m_windows.end())
        return false;
    if (window->end.hasExpired()) {
        m_windows.erase(window);
        return false;
    }
    if (window->failures < m_maxFailures)
        return false;
    if (!window->warned) {
        window->warned = true;
        qCWarning(lcTelvoraCore).noquote()
            << "Peer" << peer.toString() << "failed to join" << window->failures << "times within"
            << m_windowMs / 1000 << "s; its joins are refused for the rest of that time";
    }
    return true;
}

void huxFailedJoinLimiter::recordFailure(const QHostAddress &peer)
{
    if (m_windows.size() >= PrunedPeerCount)
        forgetEndedWindows();
    Window &window = m_windows[peer];
    if (window.failures == 0 || window.end.hasExpired())
        window = { QDeadlineTimer(m_windowMs), 0, false };
    ++window.failures;
}

void huxFailedJoinLimiter::forgetEndedWindows()
{
    for (auto window = m_windows.begin(); window != m_windows.end();) {
        if (window->end.hasExpired())
            window = m_windows.erase(window);
        else
            ++window;
    }
}
