#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBrokerDatabase.h"
#include "telvoraCore_export.h"

#include <QList>
#include <QObject>
#include <QScopedPointer>
#include <QUuid>

#include <functional>
#include <optional>

class huxBrokerSessionTablePrivate;
struct huxSessionDirectorySettings;

/*!
 * The broker's session rows, in the SQLite file of this host or in the
 * session directory the brokers of a site share, seen from the broker's
 * thread without ever waiting on the database there.
 *
 * open() and the start's reconciliation wait, bounded, since the broker
 * serves nobody yet. Everything else runs on the database worker's thread
 * and answers through a callback within requestDeadlineMs(): a result, or
 * none when the statement failed or its deadline passed. With a shared
 * directory, such a failure makes the directory unreachable (see
 * huxSessionDirectory) and further requests are refused at once; rows that
 * could not be written then are put in line by reconcile() once it answers
 * again (reconnected()).
 */
class TELVORACORE_TEST_EXPORT huxBrokerSessionTable : public QObject
{
    Q_OBJECT
public:
    using Session = huxBrokerDatabase::Session;

    explicit huxBrokerSessionTable(QObject *parent = nullptr);
    ~huxBrokerSessionTable() override;

    /*!
     * Takes the table the settings name: the SQLite file (locked to this
     * broker) or the shared directory (connected, migrated and the lease
     * taken). False after a critical message when it cannot be used.
     */
    bool open(const huxSessionDirectorySettings &settings);
    //! Gives the lease of a shared directory up; bounded.
    void close();
    bool isShared() const;
    //! False while a shared directory does not answer: new sessions and
    //! joins are refused without asking it.
    bool isReachable() const;
    int requestDeadlineMs() const;

    //! At the start: this broker's rows as an earlier run left them; empty
    //! when they could not be read (*ok false).
    QList<Session> storedOwnSessions(bool *ok);
    //! At the start: deletes the rows; how many went.
    int removeStored(const QList<QUuid> &sessionUids);

    /*!
     * Records a new session under a short id of its own (the next one when
     * another broker took it meanwhile, a few times). done gets the row as
     * recorded, or none. A row recorded after done heard of the deadline is
     * deleted again: nobody runs its session.
     */
    void insert(const Session &session, QObject *context,
                std::function<void(std::optional<Session>)> done);
    struct JoinLookup
    {
        QList<Session> joinable;
        // none joinable, but a session of that id runs on a host whose
        // broker's lease ran out: it may be back in a moment
        bool brokerAway = false;
    };
    //! The rows a join of shortId may go to; none when they could not be read.
    void findJoinable(const QString &shortId, QObject *context,
                      std::function<void(std::optional<JoinLookup>)> done);
    //! Deletes the row of a session that ended. While the directory is away
    //! nothing is asked: reconcile() removes it later.
    void remove(const QUuid &sessionUid);
    //! Writes the number of viewers the session's server reported. While the
    //! directory is away nothing is asked.
    void setViewerCount(const QUuid &sessionUid, int viewers);

    /*!
     * After the directory came back: this broker's rows match its running
     * sessions again. Rows of sessions not among running go; running
     * sessions without a row (removed by another broker while this one's
     * lease had run out, or never written) get theirs back.
     */
    void reconcile(const QList<Session> &running);

    /*!
     * A cheap statement on the database worker, as a health check: done
     * gets, in context's thread, whether it answered within deadlineMs (the
     * requests' deadline when that is shorter) and, when not, why in a few
     * words. Answered at once, false, while a shared directory is
     * unreachable or too many requests wait. A statement that failed, or
     * that missed the requests' own deadline, counts as a request's would.
     */
    void ping(int deadlineMs, QObject *context,
              std::function<void(bool answered, const QString &problem)> done);

    /*!
     * Called with the time each database job took (a statement or a few),
     * in seconds, on the database worker's thread; set before open().
     */
    void setStatementTimer(std::function<void(double seconds)> timer);

signals:
    //! A shared directory answers again after it was unreachable.
    void reconnected();
    //! isReachable() of a shared directory changed.
    void reachableChanged(bool reachable);

private:
    Q_DECLARE_PRIVATE(huxBrokerSessionTable)
    QScopedPointer<huxBrokerSessionTablePrivate> d_ptr;
};
