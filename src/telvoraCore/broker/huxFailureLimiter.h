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

#include <functional>

/*!
 * Counts the failures of one kind of guess a peer can make at the broker, so
 * that guessing does not pay: failed joins (the short id is the only key to
 * a running session) and failed logins (a password). Failures are counted
 * per source (see huxPeerSource), per key (the short id asked for, the user
 * name given) and, where a total is set, over all sources, each within a
 * window that begins with its first failure. A try is refused once its
 * source, its key or the total has used up its failures for the window, so
 * that guesses spread over many sources or keys cost as much as guesses
 * from one.
 *
 * Lives in the broker's thread.
 */
class TELVORACORE_TEST_EXPORT huxFailureLimiter
{
public:
    struct Limits
    {
        int perSource = 0;
        int perKey = 0;
        int total = 0; //!< 0: no limit over all sources
        int windowMs = 0;
    };

    //! What is counted, in the words of the warnings, and how a key is kept.
    struct Counted
    {
        QString noun; //!< plural, lower case: "joins"
        //! The key a try counts under; an empty one for tries whose key
        //! cannot name anything (they share one count).
        std::function<QString(const QString &)> keyOf;
        //! A key in a warning; the empty key included.
        std::function<QString(const QString &)> keyName;
    };

    //! Joins, counted by the short session id asked for.
    static Counted joins();
    //! Logins, counted by the user name given (case-folded).
    static Counted logins();

    huxFailureLimiter(const Counted &counted, const Limits &limits);

    //! True when the source, the key or the total used up its failures in
    //! its current window; logs one warning per count and window.
    bool isBlocked(const QString &source, const QString &key);
    //! A try of key from source failed.
    void recordFailure(const QString &source, const QString &key);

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

    const Counted m_counted;
    const Limits m_limits;
    Windows m_bySource;
    Windows m_byKey;
    Window m_total;
};
