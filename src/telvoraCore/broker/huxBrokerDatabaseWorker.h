#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QObject>
#include <QPointer>
#include <QScopedPointer>

#include <functional>
#include <memory>
#include <optional>

class huxBrokerDatabase;
class huxBrokerDatabaseWorkerPrivate;

/*!
 * Runs the broker's database work on a thread of its own, so that a
 * database that stops answering never stops the broker's thread: clients
 * that need no database are served at once, the others are answered within
 * a deadline.
 *
 * The worker owns the database object; after the constructor only the
 * worker's thread uses it (its connection is that thread's), and it is
 * destroyed there. Jobs run one after the other in the order submitted, so
 * a job sees what every job submitted before it wrote.
 *
 * Every job has a deadline, kept by the calling thread's clock. A job whose
 * deadline passes before it started is skipped. One that is running then
 * has its statement cut: the connection's socket is shut down, which ends a
 * statement blocked on a server that stopped answering (a server stopped, a
 * network that drops its packets) at once instead of after the system's
 * TCP time-outs; the next job reconnects. Either way the caller hears of it
 * at the deadline (missed) and never later; a job that ran to its end after
 * its deadline hands its result to `late`, so that the caller can undo what
 * nobody waited for (a row inserted for a client that was refused).
 *
 * The destructor gives the thread stopDeadlineMs to end, cutting a blocked
 * statement; a thread stuck beyond that (in a connection attempt, bounded by
 * libpq's own time-out) is left to end on its own rather than waited for.
 */
class TELVORACORE_TEST_EXPORT huxBrokerDatabaseWorker : public QObject
{
    Q_OBJECT
public:
    // takes the database, which must not be used by any other thread afterwards
    explicit huxBrokerDatabaseWorker(huxBrokerDatabase *database, int stopDeadlineMs = 5000,
                                     QObject *parent = nullptr);
    ~huxBrokerDatabaseWorker() override;

    /*!
     * Runs job on the worker's thread; done gets its result in the thread of
     * context, or an empty result when the deadline passed first. Nothing is
     * called once context is gone.
     */
    template <typename Result>
    void submit(int deadlineMs, QObject *context, std::function<Result(huxBrokerDatabase &)> job,
                std::function<void(std::optional<Result>)> done,
                std::function<void(Result)> late = {})
    {
        auto result = std::make_shared<std::optional<Result>>();
        submitErased(
            deadlineMs, context, [job, result](huxBrokerDatabase &database) { *result = job(database); },
            [done, result](bool answered) {
                if (done)
                    done(answered ? *result : std::optional<Result>());
            },
            [late, result] {
                if (late && *result)
                    late(**result);
            });
    }

    //! A job whose result nobody waits for (a row deleted as a session ends);
    //! failed() is called in context's thread when it fails or misses its deadline.
    void submitTask(int deadlineMs, QObject *context, std::function<bool(huxBrokerDatabase &)> job,
                    std::function<void()> failed = {});

    /*!
     * Runs job on the worker's thread and waits for it, deadlineMs at most:
     * for the broker's start and stop, when nothing else is served yet or
     * any more. Empty when the deadline passed.
     */
    template <typename Result>
    std::optional<Result> runAndWait(int deadlineMs, std::function<Result(huxBrokerDatabase &)> job)
    {
        // shared: a job that missed its deadline may still end, after this returned
        auto result = std::make_shared<std::optional<Result>>();
        if (!runErasedAndWait(deadlineMs,
                              [result, job](huxBrokerDatabase &database) { *result = job(database); }))
            return std::nullopt;
        return *result;
    }

    /*!
     * Called on the worker's thread with the time each job that runs after
     * this call took (runAndWait()'s included), in seconds. Handed to that
     * thread as a job of its own, so that only that thread ever reads it.
     */
    void setJobTimer(std::function<void(double seconds)> timer);

    //! Jobs submitted and not yet answered (missed ones included until they end).
    int pendingJobs() const;

    //! Deadlines missed since the start, for the log.
    int missedDeadlines() const;

private:
    void submitErased(int deadlineMs, QObject *context,
                      std::function<void(huxBrokerDatabase &)> job,
                      std::function<void(bool answered)> answer, std::function<void()> late);
    bool runErasedAndWait(int deadlineMs, std::function<void(huxBrokerDatabase &)> job);

    Q_DECLARE_PRIVATE(huxBrokerDatabaseWorker)
    QScopedPointer<huxBrokerDatabaseWorkerPrivate> d_ptr;
};
