#include "huxFailedJoinLimiter.h"

#include "huxShortSessionId.h"
#include "telvoraCoreLogging.h"

#include <QRegularExpression>

#include <utility>

namespace {

// beyond this many sources or ids the ended windows are dropped
constexpr int PrunedKeyCount = 1024;

// A requested id as a key: ids that cannot name a session share one, so that
// a peer's long texts are not kept.
QString shortIdKey(const QString &shortId)
{
    static const QRegularExpression wellFormed(
        QStringLiteral("^[0-9]{%1}$").arg(huxShortSessionId::Digits));
    return wellFormed.match(shortId).hasMatch() ? shortId : QString();
}

} // namespace

huxFailedJoinLimiter::huxFailedJoinLimiter(const Limits &limits)
    : m_limits(limits)
{ }

bool huxFailedJoinLimiter::isBlocked(const QString &source, const QString &shortId)
{
    const int seconds = m_limits.windowMs / 1000;
    bool blocked = false;
    if (m_total.failures >= m_limits.total && !m_total.end.hasExpired()) {
        blocked = true;
        if (!std::exchange(m_total.warned, true))
            qCWarning(lcTelvoraCore).noquote()
                << QStringLiteral("Joins failed %1 times within %2 s, from all addresses together; "
                                  "every join is refused for the rest of that time")
                       .arg(m_total.failures)
                       .arg(seconds);
    }
    Window *bySource = runningWindow(m_bySource, source);
    if (bySource && bySource->failures >= m_limits.perSource) {
        blocked = true;
        if (!std::exchange(bySource->warned, true))
            qCWarning(lcTelvoraCore).noquote()
                << "Peer" << source << "failed to join" << bySource->failures << "times within"
                << seconds << "s; its joins are refused for the rest of that time";
    }
    const QString idKey = shortIdKey(shortId);
    Window *byShortId = runningWindow(m_byShortId, idKey);
    if (byShortId && byShortId->failures >= m_limits.perShortId) {
        blocked = true;
        if (!std::exchange(byShortId->warned, true))
            qCWarning(lcTelvoraCore).noquote()
                << QStringLiteral("Joins of %1 failed %2 times within %3 s; they are refused for "
                                  "the rest of that time")
                       .arg(idKey.isEmpty() ? QStringLiteral("malformed session ids")
                                            : QStringLiteral("session id %1").arg(idKey))
                       .arg(byShortId->failures)
                       .arg(seconds);
    }
    return blocked;
}

void huxFailedJoinLimiter::recordFailure(const QString &source, const QString &shortId)
{
    for (Windows *windows : { &m_bySource, &m_byShortId }) {
        if (windows->size() >= PrunedKeyCount)
            forgetEndedWindows(*windows);
    }
    count(m_bySource[source]);
    count(m_byShortId[shortIdKey(shortId)]);
    count(m_total);
}

huxFailedJoinLimiter::Window *huxFailedJoinLimiter::runningWindow(Windows &windows,
                                                                  const QString &key)
{
    const auto window = windows.find(key);
    if (window == windows.end())
        return nullptr;
    if (window->end.hasExpired()) {
        windows.erase(window);
        return nullptr;
    }
    return &*window;
}

void huxFailedJoinLimiter::count(Window &window) const
{
    if (window.failures == 0 || window.end.hasExpired())
        window = { QDeadlineTimer(m_limits.windowMs), 0, false };
    ++window.failures;
}

void huxFailedJoinLimiter::forgetEndedWindows(Windows &windows)
{
    for (auto window = windows.begin(); window != windows.end();) {
        if (window->end.hasExpired())
            window = windows.erase(window);
        else
            ++window;
    }
}
