#pragma once

#include "huxcore_export.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

/*!
 * Keeps peers from filling a log with warnings. Of the warnings of one kind
 * from one peer the first maxLogged are logged in full (by the caller, when
 * admit() says so); later ones are counted, and at the end of every interval
 * in which some were counted one warning says how many:
 * "8370 more bad header packets from 192.0.2.7 in the last minute". A peer
 * that stays quiet for a whole interval has its full lines again.
 *
 * All peers together get at most maxLoggedInTotal lines an interval: once
 * that many were logged in full, every further warning of the interval is
 * counted only, and when the summaries at the end of an interval would take
 * its lines beyond the bound, one warning sums them all up instead:
 * "4470 more warnings from 100 peers in the last minute: 4460 refusals, 10
 * connections closed without a handshake". So however many peers warn, an
 * interval has at most maxLoggedInTotal + 1 of these lines.
 *
 * At most MaxKeys pairs of peer and kind are told apart at once; the warnings
 * of further peers are counted together, as those of "other peers".
 *
 * admit() is thread-safe. The summaries are written by the thread the object
 * lives in, which needs an event loop for them, and by the destructor.
 */
class HUXCORE_EXPORT huxPeerWarningSummary : public QObject
{
    Q_OBJECT
public:
    using Category = const QLoggingCategory &(*)();
    static constexpr int MaxKeys = 1024;

    //! category: the category of the summary lines, that of the warnings summarized.
    huxPeerWarningSummary(Category category, int maxLogged, int maxLoggedInTotal, int intervalMs,
                          QObject *parent = nullptr);
    ~huxPeerWarningSummary() override;

    /*!
     * Counts one warning of the kind what (named in the plural, as the
     * summary names it: "bad header packets") from peer (an address text of
     * the program's own making). True when the caller logs it in full.
     */
    bool admit(const QString &peer, const QString &what);

    //! Writes the summaries of the current interval and begins a new one.
    void endInterval();

private:
    struct Counts
    {
        int logged = 0;
        int unlogged = 0; // in the current interval
        bool seen = true; // in the current interval
    };
    using Key = QPair<QString, QString>; // peer, what

    QString intervalText() const;
    // One line for all the warnings counted in the interval, by kind.
    QString totalSummary(const QHash<Key, int> &unlogged) const;

    const Category m_category;
    const int m_maxLogged;
    const int m_maxLoggedInTotal;
    const int m_intervalMs;
    QTimer m_timer;
    QMutex m_mutex; // guards m_counts and m_loggedInInterval
    QHash<Key, Counts> m_counts;
    int m_loggedInInterval = 0; // full lines, all peers together
};
