#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QDeadlineTimer>
#include <QString>

/*!
 * Keeps the broker from starting session servers faster than they fail.
 *
 * Each start of a session server ends in a verdict: ready (recordReady()) or
 * failed (recordFailure(), with the reason). After maxFailures failures in a
 * row the broker refuses new sessions at once for a pause, saying why
 * (refusal()); the first pause lasts firstPauseMs, each later one in the same
 * run of failures twice the one before, at most longestPauseMs. Once a pause
 * has run out one start is tried again: a failure starts the next, longer
 * pause at once, a server that becomes ready ends the run.
 *
 * Lives in the broker's thread.
 */
class TELVORACORE_TEST_EXPORT huxSessionStartThrottle
{
public:
    huxSessionStartThrottle(int maxFailures, int firstPauseMs, int longestPauseMs);

    //! Why no session server may start now, in words for the client and the
    //! log; empty when one may.
    QString refusal() const;
    //! A session server ended, or gave up, before it was ready. Logs a warning
    //! when a pause begins.
    void recordFailure(const QString &reason);
    //! A session server became ready: the run of failures is over.
    void recordReady();

    int failuresInARow() const { return m_failures; }

private:
    const int m_maxFailures;
    const int m_firstPauseMs;
    const int m_longestPauseMs;
    int m_failures = 0;
    int m_pauses = 0;
    int m_pauseMs = 0;
    QString m_lastReason;
    QDeadlineTimer m_pauseEnd { QDeadlineTimer(0) };
};
