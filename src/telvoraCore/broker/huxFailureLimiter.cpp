#include "huxFailureLimiter.h"

#include "huxLogText.h"
#include "huxShortSessionId.h"
#include "telvoraCoreLogging.h"

#include <QRegularExpression>

#include <utility>

namespace {

// beyond this many sources or keys the ended windows are dropped
constexpr int PrunedKeyCount = 1024;
// a longer user name names no user: such tries share one count
constexpr int LongestCountedUserName = huxLogText::MaxLength;

QString capitalized(const QString &text)
{
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

huxFailureLimiter::Counted huxFailureLimiter::joins()
{
    return {
        QStringLiteral("joins"),
        // ids that cannot name a session share one key, so that a peer's long
        // texts are not kept
        [](const QString &shortId) {
            static const QRegularExpression wellFormed(
                QStringLiteral("^[0-9]{%1}$").arg(huxShortSessionId::Digits));
            return wellFormed.match(shortId).hasMatch() ? shortId : QString();
        },
        [](const QString &key) {
            return key.isEmpty() ? QStringLiteral("malformed session ids")
                                 : QStringLiteral("session id %1").arg(key);
        },
    };
}

huxFailureLimiter::Counted huxFailureLimiter::logins()
{
    return {
        QStringLiteral("logins"),
        // directories compare user names without regard to case
        [](const QString &userName) {
            const QString key = userName.trimmed().toCaseFolded();
            return key.size() > LongestCountedUserName ? QString() : key;
        },
        [](const QString &key) {
            return key.isEmpty() ? QStringLiteral("empty or over-long user names")
                                 : QStringLiteral("user %1").arg(huxLogText::quoted(key));
        },
    };
}

huxFailureLimiter::huxFailureLimiter(const Counted &counted, const Limits &limits)
    : m_counted(counted)
    , m_limits(limits)
{ }

bool huxFailureLimiter::isBlocked(const QString &source, const QString &key)
{
    const int seconds = m_limits.windowMs / 1000;
    bool blocked = false;
    if (m_limits.total > 0 && m_total.failures >= m_limits.total && !m_total.end.hasExpired()) {
        blocked = true;
        if (!std::exchange(m_total.warned, true))
            qCWarning(lcTelvoraCore).noquote()
                << QStringLiteral("%1 failed %2 times within %3 s, from all addresses together; "
                                  "all of them are refused for the rest of that time")
                       .arg(capitalized(m_counted.noun))
                       .arg(m_total.failures)
                       .arg(seconds);
    }
    Window *bySource = runningWindow(m_bySource, source);
    if (bySource && bySource->failures >= m_limits.perSource) {
        blocked = true;
        if (!std::exchange(bySource->warned, true))
            qCWarning(lcTelvoraCore).noquote()
                << QStringLiteral("Peer %1: %2 failed %3 times within %4 s; its %2 are refused "
                                  "for the rest of that time")
                       .arg(source, m_counted.noun)
                       .arg(bySource->failures)
                       .arg(seconds);
    }
    const QString countedKey = m_counted.keyOf(key);
    Window *byKey = runningWindow(m_byKey, countedKey);
    if (byKey && byKey->failures >= m_limits.perKey) {
        blocked = true;
        if (!std::exchange(byKey->warned, true))
            qCWarning(lcTelvoraCore).noquote()
                << QStringLiteral("%1 of %2 failed %3 times within %4 s; they are refused for "
                                  "the rest of that time")
                       .arg(capitalized(m_counted.noun), m_counted.keyName(countedKey))
                       .arg(byKey->failures)
                       .arg(seconds);
    }
    return blocked;
}

void huxFailureLimiter::recordFailure(const QString &source, const QString &key)
{
    for (Windows *windows : { &m_bySource, &m_byKey }) {
        if (windows->size() >= PrunedKeyCount)
            forgetEndedWindows(*windows);
    }
    count(m_bySource[source]);
    count(m_byKey[m_counted.keyOf(key)]);
    count(m_total);
}

huxFailureLimiter::Window *huxFailureLimiter::runningWindow(Windows &windows, const QString &key)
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

void huxFailureLimiter::count(Window &window) const
{
    if (window.failures == 0 || window.end.hasExpired())
        window = { QDeadlineTimer(m_limits.windowMs), 0, false };
    ++window.failures;
}

void huxFailureLimiter::forgetEndedWindows(Windows &windows)
{
    for (auto window = windows.begin(); window != windows.end();) {
        if (window->end.hasExpired())
            window = windows.erase(window);
        else
            ++window;
    }
}
