#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>

/*!
 * Counts the failed joins by short session id per peer address. The short id
 * is the only key to a running session, so a peer that keeps guessing is
 * refused for the rest of its window once it has used up its failures.
 */
class huxFailedJoinLimiter
{
public:
    huxFailedJoinLimiter(int maxFailures, int windowMs);

    // True when the peer used up its failures in the current window; logs one
    // warning per peer and window.
    bool isBlocked(const QHostAddress &peer);
    void recordFailure(const QHostAddress &peer);

private:
    struct Window
    {
        QDeadlineTimer end;
        int failures = 0;
        bool warned = false;
    };

    void forgetEndedWindows();

    const int m_maxFailures;
    const int m_windowMs;
    QHash<QHostAddress, Window> m_windows;
};
