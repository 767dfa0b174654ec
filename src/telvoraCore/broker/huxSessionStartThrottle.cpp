#include "huxSessionStartThrottle.h"

#include "telvoraCoreLogging.h"

#include <QtMath>

huxSessionStartThrottle::huxSessionStartThrottle(int maxFailures, int firstPauseMs,
                                                 int longestPauseMs)
    : m_maxFailures(qMax(1, maxFailures))
    , m_firstPauseMs(firstPauseMs)
    , m_longestPauseMs(qMax(firstPauseMs, longestPauseMs))
{ }

QString huxSessionStartThrottle::refusal() const
{
    if (m_failures < m_maxFailures || m_pauseEnd.hasExpired())
        return QString();
    const qint64 seconds = (m_pauseEnd.remainingTime() + 999) / 1000;
    return QStringLiteral("Session servers failed to start %1 times in a row (last: %2); new "
                          "sessions are refused for %3 more seconds")
        .arg(m_failures)
        .arg(m_lastReason)
        .arg(seconds);
}

void huxSessionStartThrottle::recordFailure(const QString &reason)
{
    ++m_failures;
    m_lastReason = reason;
    if (m_failures < m_maxFailures)
        return;
    // twice as long each time, without overflowing on a long run
    m_pauseMs = m_pauses == 0 ? m_firstPauseMs : qMin(m_longestPauseMs, m_pauseMs * 2);
    ++m_pauses;
    m_pauseEnd = QDeadlineTimer(m_pauseMs);
    qCWarning(lcTelvoraCore).noquote()
        << QStringLiteral("Session servers failed to start %1 times in a row (last: %2): new "
                          "sessions are refused for %3 s")
               .arg(m_failures)
               .arg(reason)
               .arg(qCeil(m_pauseMs / 1000.0));
}

void huxSessionStartThrottle::recordReady()
{
    if (m_pauses > 0)
        qCInfo(lcTelvoraCore) << "A session server started again: new sessions are accepted";
    m_failures = 0;
    m_pauses = 0;
    m_pauseMs = 0;
    m_lastReason.clear();
    m_pauseEnd = QDeadlineTimer(0);
}
