#include "huxBrokerSessionTable.h"

#include "huxBrokerDatabaseLock.h"
#include "huxBrokerDatabaseWorker.h"
#include "huxSessionDirectory.h"
#include "huxSessionDirectorySettings.h"
#include "huxShortSessionId.h"
#include "telvoraCoreLogging.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

namespace {

// Inserts of a new session tried with the next short id, when another broker
// of a shared directory took the one chosen in the meantime.
constexpr int maxShortIdAttempts = 5;
// This host's SQLite file answers at once, but each write waits for the disc
// (and a burst of new sessions for each other's): a busy disc gets as long as
// a client waits for its session server anyway; one that hangs gets no more.
constexpr int localRequestDeadlineMs = 20000;
// Opening and migrating at the start: the migration may wait for another
// broker's, which holds its lock no longer than its statements' time-out.
constexpr int localOpenDeadlineMs = 30000;
// Requests beyond this many waiting for the database are refused at once: a
// database that hangs gets no queue that grows with every client.
constexpr int maxPendingJobs = 256;

// a random short id no row of the table has
QString newShortSessionId(huxBrokerDatabase &database)
{
    for (;;) {
        const QString candidate = huxShortSessionId::drawn();
        if (database.activeSessions(candidate).isEmpty())
            return candidate;
    }
}

} // namespace

class huxBrokerSessionTablePrivate
{
    Q_DECLARE_PUBLIC(huxBrokerSessionTable)
public:
    explicit huxBrokerSessionTablePrivate(huxBrokerSessionTable *q)
        : q_ptr(q)
        , database(new huxBrokerDatabase)
        , databaseLock(database->databaseFilePath())
    { }

    bool openShared(const huxSessionDirectorySettings &settings);

    /*!
     * A client's request of the table: refused at once while a shared
     * directory is away or too many requests wait, else run on the worker.
     * The table hears the answer even when the client left meanwhile: a
     * request that failed or missed its deadline tells that the directory
     * is away, and a result nobody takes any more (the client gone, or the
     * deadline passed) goes to unwanted.
     */
    template <typename Result>
    void request(const QString &what, QObject *context,
                 std::function<std::optional<Result>(huxBrokerDatabase &)> job,
                 std::function<void(std::optional<Result>)> done,
                 std::function<void(const Result &)> unwanted = {})
    {
        Q_Q(huxBrokerSessionTable);
        if (!q->isReachable() || worker->pendingJobs() >= maxPendingJobs) {
            done(std::nullopt);
            return;
        }
        const QPointer<QObject> receiver(context);
        worker->submit<std::optional<Result>>(
            requestDeadlineMs, q, std::move(job),
            [this, what, done, receiver, unwanted](std::optional<std::optional<Result>> answer) {
                if (!answer)
                    reportFailure(QStringLiteral("%1 got no answer within %2 ms")
                                      .arg(what)
                                      .arg(requestDeadlineMs));
                else if (!*answer)
                    reportFailure(QStringLiteral("%1 failed").arg(what));
                const std::optional<Result> result = answer ? *answer : std::nullopt;
                if (receiver)
                    done(result);
                else if (result && unwanted)
                    unwanted(*result);
            },
            [unwanted](std::optional<Result> late) {
                if (late && unwanted)
                    unwanted(*late);
            });
    }
    // A request that needed the table failed: said once, and with a shared
    // directory it counts as unreachable from now on.
    void reportFailure(const QString &why);
    template <typename Result>
    std::optional<Result> runAtStart(std::function<Result(huxBrokerDatabase &)> job)
    {
        return worker->runAndWait<Result>(startDeadlineMs, std::move(job));
    }

    huxBrokerSessionTable *q_ptr;
    // until open() hands it to the worker
    QScopedPointer<huxBrokerDatabase> database;
    huxBrokerDatabaseLock databaseLock;
    QScopedPointer<huxBrokerDatabaseWorker> worker;
    // with a shared directory only
    QScopedPointer<huxSessionDirectory> directory;
    int requestDeadlineMs = localRequestDeadlineMs;
    int startDeadlineMs = localOpenDeadlineMs;
    std::function<void(double seconds)> statementTimer;
};

bool huxBrokerSessionTablePrivate::openShared(const huxSessionDirectorySettings &settings)
{
    Q_Q(huxBrokerSessionTable);
    if (!settings.tlsWarning.isEmpty())
        qCWarning(lcTelvoraCore).noquote() << settings.tlsWarning;
    database.reset(new huxBrokerDatabase(settings.connection));
    database->setBrokerName(settings.brokerName);
    database->setServerAddress(settings.serverAddress);
    const huxSessionDirectory::Deadlines deadlines =
        huxSessionDirectory::deadlinesFor(settings.connection);
    requestDeadlineMs = deadlines.requestMs;
    startDeadlineMs = deadlines.reconnectMs * 2;
    worker.reset(new huxBrokerDatabaseWorker(database.take(), deadlines.reconnectMs));
    if (statementTimer)
        worker->setJobTimer(statementTimer);

    // the handle said, in one line, where it tried and why it failed
    const std::optional<QString> connectionError = runAtStart<QString>(
        [](huxBrokerDatabase &database) { return database.connectionError(); });
    if (!connectionError) {
        qCCritical(lcTelvoraCore).noquote()
            << QStringLiteral("Cannot reach the session directory, %1: no answer within %2 ms")
                   .arg(settings.connection.description())
                   .arg(startDeadlineMs);
        return false;
    }
    if (!connectionError->isEmpty())
        return false;
    if (!runAtStart<bool>([](huxBrokerDatabase &database) { return database.initializeDatabase(); })
             .value_or(false)) {
        qCCritical(lcTelvoraCore) << "Failed to initialize database";
        return false;
    }
    directory.reset(new huxSessionDirectory(worker.data(), settings.brokerName, deadlines));
    QObject::connect(directory.data(), &huxSessionDirectory::reconnected, q,
                     &huxBrokerSessionTable::reconnected);
    QObject::connect(directory.data(), &huxSessionDirectory::reachableChanged, q,
                     &huxBrokerSessionTable::reachableChanged);
    if (!directory->start())
        return false;
    qCInfo(lcTelvoraCore).noquote()
        << QStringLiteral("Sessions go to the shared directory %1 as broker \"%2\"; other hosts "
                          "reach this host's session servers at %3")
               .arg(settings.connection.description(), settings.brokerName,
                    settings.serverAddress);
    return true;
}

void huxBrokerSessionTablePrivate::reportFailure(const QString &why)
{
    if (directory) {
        directory->reportFailure(why);
        return;
    }
    qCWarning(lcTelvoraCore).noquote() << "The session table failed:" << why;
}

huxBrokerSessionTable::huxBrokerSessionTable(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxBrokerSessionTablePrivate(this))
{ }

huxBrokerSessionTable::~huxBrokerSessionTable()
{
    Q_D(huxBrokerSessionTable);
    // the directory uses the worker to its end
    d->directory.reset();
}

bool huxBrokerSessionTable::open(const huxSessionDirectorySettings &settings)
{
    Q_D(huxBrokerSessionTable);
    if (settings.shared)
        return d->openShared(settings);
    if (!d->databaseLock.tryLock())
        return false;
    d->worker.reset(new huxBrokerDatabaseWorker(d->database.take(), localRequestDeadlineMs));
    if (d->statementTimer)
        d->worker->setJobTimer(d->statementTimer);
    // Without its session table the broker could start session servers
    // but never record them (and refuses each client once the insert
    // fails), so it does not pretend to be serving.
    if (!d->runAtStart<bool>([](huxBrokerDatabase &database) { return database.initializeDatabase(); })
             .value_or(false)) {
        qCCritical(lcTelvoraCore) << "Failed to initialize database";
        return false;
    }
    return true;
}

void huxBrokerSessionTable::close()
{
    Q_D(huxBrokerSessionTable);
    if (d->directory)
        d->directory->stop();
}

bool huxBrokerSessionTable::isShared() const
{
    Q_D(const huxBrokerSessionTable);
    return d->directory != nullptr;
}

bool huxBrokerSessionTable::isReachable() const
{
    Q_D(const huxBrokerSessionTable);
    return d->worker && (!d->directory || d->directory->isReachable());
}

void huxBrokerSessionTable::ping(int deadlineMs, QObject *context,
                                 std::function<void(bool, const QString &)> done)
{
    Q_D(huxBrokerSessionTable);
    if (!d->worker) {
        done(false, QStringLiteral("session directory not open"));
        return;
    }
    if (!isReachable()) {
        done(false, QStringLiteral("session directory unreachable"));
        return;
    }
    if (d->worker->pendingJobs() >= maxPendingJobs) {
        done(false, QStringLiteral("session directory has too many requests waiting"));
        return;
    }
    const int deadline = qMin(deadlineMs, d->requestDeadlineMs);
    const QPointer<QObject> receiver(context);
    d->worker->submit<bool>(
        deadline, this, [](huxBrokerDatabase &database) { return database.ping(); },
        [d, deadline, receiver, done](std::optional<bool> answer) {
            QString problem;
            if (!answer)
                problem =
                    QStringLiteral("session directory did not answer within %1 ms").arg(deadline);
            else if (!*answer)
                problem = QStringLiteral("session directory failed a statement");
            // a deadline shorter than the requests' says nothing of theirs
            if (!problem.isEmpty() && (answer || deadline == d->requestDeadlineMs))
                d->reportFailure(QStringLiteral("a health check: %1").arg(problem));
            if (receiver)
                done(problem.isEmpty(), problem);
        });
}

void huxBrokerSessionTable::setStatementTimer(std::function<void(double)> timer)
{
    Q_D(huxBrokerSessionTable);
    d->statementTimer = std::move(timer);
}

int huxBrokerSessionTable::requestDeadlineMs() const
{
    Q_D(const huxBrokerSessionTable);
    return d->requestDeadlineMs;
}

QList<huxBrokerSessionTable::Session> huxBrokerSessionTable::storedOwnSessions(bool *ok)
{
    Q_D(huxBrokerSessionTable);
    const auto rows = d->runAtStart<std::optional<QList<Session>>>(
        [](huxBrokerDatabase &database) -> std::optional<QList<Session>> {
            bool read = false;
            const QList<Session> rows = database.ownSessions(&read);
            if (!read)
                return std::nullopt;
            return rows;
        });
    *ok = rows && *rows;
    return *ok ? **rows : QList<Session>();
}

int huxBrokerSessionTable::removeStored(const QList<QUuid> &sessionUids)
{
    Q_D(huxBrokerSessionTable);
    return d
        ->runAtStart<int>([sessionUids](huxBrokerDatabase &database) {
            int removed = 0;
            for (const QUuid &uid : sessionUids)
                removed += database.removeSession(uid) ? 1 : 0;
            return removed;
        })
        .value_or(0);
}

void huxBrokerSessionTable::insert(const Session &session, QObject *context,
                                   std::function<void(std::optional<Session>)> done)
{
    Q_D(huxBrokerSessionTable);
    const bool shared = isShared();
    d->request<Session>(
        QStringLiteral("a new session's row"), context,
        [session, shared](huxBrokerDatabase &database) -> std::optional<Session> {
            Session recorded = session;
            for (int attempt = 0; attempt < maxShortIdAttempts; ++attempt) {
                recorded.shortId = newShortSessionId(database);
                recorded.id = database.insertSession(recorded);
                if (recorded.id >= 0)
                    return recorded;
                // only a shared directory sees short ids taken behind its
                // back; a directory that does not answer takes none
                if (!shared || !database.ping())
                    return std::nullopt;
            }
            return std::nullopt;
        },
        std::move(done),
        // written for a client that left or was refused: no server runs for it
        [this](const Session &unwanted) { remove(unwanted.sessionUid); });
}

void huxBrokerSessionTable::findJoinable(const QString &shortId, QObject *context,
                                         std::function<void(std::optional<JoinLookup>)> done)
{
    Q_D(huxBrokerSessionTable);
    const bool shared = isShared();
    // a lookup that failed is never "not found"
    d->request<JoinLookup>(
        QStringLiteral("a join's lookup"), context,
        [shortId, shared](huxBrokerDatabase &database) -> std::optional<JoinLookup> {
            JoinLookup lookup;
            bool read = false;
            lookup.joinable = database.joinableSessions(shortId, &read);
            if (!read)
                return std::nullopt;
            if (lookup.joinable.isEmpty() && shared) {
                lookup.brokerAway = !database.sessionsOfAbsentBrokers(shortId, &read).isEmpty();
                if (!read)
                    return std::nullopt;
            }
            return lookup;
        },
        std::move(done));
}

void huxBrokerSessionTable::remove(const QUuid &sessionUid)
{
    Q_D(huxBrokerSessionTable);
    // a row left here goes at the next reconciliation or start
    if (!isReachable() || d->worker->pendingJobs() >= maxPendingJobs)
        return;
    d->worker->submitTask(
        d->requestDeadlineMs, this,
        [sessionUid](huxBrokerDatabase &database) {
            // no row deleted is no failure when the statement ran: another
            // broker may have removed it
            return database.removeSession(sessionUid) || database.ping();
        },
        [d, sessionUid] {
            d->reportFailure(QStringLiteral("the row of ended session %1 could not be deleted")
                                 .arg(sessionUid.toString()));
        });
}

void huxBrokerSessionTable::setViewerCount(const QUuid &sessionUid, int viewers)
{
    Q_D(huxBrokerSessionTable);
    if (!isReachable() || d->worker->pendingJobs() >= maxPendingJobs)
        return;
    d->worker->submitTask(
        d->requestDeadlineMs, this,
        [sessionUid, viewers](huxBrokerDatabase &database) {
            // no row written is no failure when the statement ran: the row
            // may be on its way, or removed by another broker meanwhile
            return database.setViewerCount(sessionUid, viewers) || database.ping();
        },
        [d, sessionUid] {
            d->reportFailure(QStringLiteral("the viewers of session %1 could not be written")
                                 .arg(sessionUid.toString()));
        });
}

void huxBrokerSessionTable::reconcile(const QList<Session> &running)
{
    Q_D(huxBrokerSessionTable);
    struct Outcome
    {
        bool read = false;
        int removed = 0;
        int restored = 0;
        // running sessions whose rows could not be put back
        QStringList notRestored;
        bool directoryAnswers = true;
    };
    d->worker->submit<Outcome>(
        d->requestDeadlineMs * 4, this,
        [running](huxBrokerDatabase &database) {
            Outcome outcome;
            const QList<Session> rows = database.ownSessions(&outcome.read);
            if (!outcome.read)
                return outcome;
            QSet<QUuid> runningUids;
            for (const Session &session : running)
                runningUids.insert(session.sessionUid);
            QSet<QUuid> recorded;
            for (const Session &row : rows) {
                // a session that ended while the directory was away
                if (!runningUids.contains(row.sessionUid)) {
                    outcome.removed += database.removeSession(row.sessionUid) ? 1 : 0;
                    continue;
                }
                recorded.insert(row.sessionUid);
            }
            for (const Session &session : running) {
                if (recorded.contains(session.sessionUid))
                    continue;
                if (database.insertSession(session) < 0) {
                    outcome.notRestored << session.shortId;
                    continue;
                }
                ++outcome.restored;
                // a new row has no viewers yet: the last count its server gave
                if (session.viewerCount > 0)
                    database.setViewerCount(session.sessionUid, session.viewerCount);
            }
            // a write that failed on a directory that went away is tried
            // again at the next reconnection
            if (!outcome.notRestored.isEmpty())
                outcome.directoryAnswers = database.ping();
            return outcome;
        },
        [d](std::optional<Outcome> outcome) {
            if (!outcome || !outcome->read || !outcome->directoryAnswers) {
                d->reportFailure(QStringLiteral("the rows could not be put in line with the "
                                                "running sessions"));
                return;
            }
            // another broker's session took the short id meanwhile
            if (!outcome->notRestored.isEmpty())
                qCWarning(lcTelvoraCore).noquote()
                    << QStringLiteral("The rows of running sessions %1 could not be put back: "
                                      "they cannot be joined")
                           .arg(outcome->notRestored.join(QStringLiteral(", ")));
            qCInfo(lcTelvoraCore).noquote()
                << QStringLiteral("Session directory reconciled: %1 rows of ended sessions "
                                  "removed, %2 rows of running sessions put back")
                       .arg(outcome->removed)
                       .arg(outcome->restored);
        });
}
