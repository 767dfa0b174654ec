#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

/*!
 * Counts the failed joins by short session id. The short id is the only key
 * to a running session, so guessing must not pay: failures are counted per
 * source (see huxPeerSource), per requested short id and over all sources,
 * each within a window that begins with its first failure. A join is
 * refused once its source, its short id or the total has used up its
 * failures for the window, so guesses spread over many sources cost as much
 * as guesses from one.
 *
 * Lives in the broker's thread.
 */
class TELVORACORE_TEST_EXPORT huxFailedJoinLimiter
{
public:
    struct Limits
    {
        int perSource = 0;
        int perShortId = 0;
        int total = 0;
        int windowMs = 0;
    };

    explicit huxFailedJoinLimiter(const Limits &limits);

    //! True when the source, the short id or the total used up its failures
    //! in its current window; logs one warning per count and window.
    bool isBlocked(const QString &source, const QString &shortId);
    //! A join of shortId from source found no session.
    void recordFailure(const QString &source, const QString &shortId);

private:
    struct Window
    {
        QDeadlineTimer end;
        int failures = 0;
        bool warned = false;
    };
    using Windows = QHash<QString, Window>;

    //! The window of key, null when it has none running.
    static Window *runningWindow(Windows &windows, const QString &key);
    void count(Window &window) const;
    static void forgetEndedWindows(Windows &windows);

    const Limits m_limits;
    Windows m_bySource;
    // every id that is not 8 digits counts under one key
    Windows m_byShortId;
    Window m_total;
};
