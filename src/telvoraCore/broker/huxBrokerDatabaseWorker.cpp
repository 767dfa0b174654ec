#include "huxBrokerDatabaseWorker.h"

#include "huxBrokerDatabase.h"
#include "telvoraCoreLogging.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A job's way through the worker; the first of the deadline and the job's
// end to move it on decides what the caller hears.
enum JobState { Queued, Running, Done, Missed };
using Ticket = std::atomic<int>;

// after a cut, how long the thread gets to leave the statement it was in
constexpr int afterCutStopMs = 2000;

/*!
 * Lets another thread end the statement the worker waits in: a duplicate of
 * the connection's socket, which shutdown() ends for every descriptor of it.
 * The duplicate is the cutter's own, so a connection closed and its number
 * reused meanwhile can never have another socket shut down. A cut is meant
 * for one job: it does nothing once that job has ended, so that it never
 * ends the statement of the job after it.
 */
class huxConnectionCutter
{
public:
    ~huxConnectionCutter() { follow(-1); }

    // Worker thread: the socket of the connection jobs use from now on. A
    // job cut while it was still opening its connection has the connection
    // cut as soon as it is open: its statement must not run on unbounded.
    void follow(int socket)
    {
        QMutexLocker lock(&m_mutex);
        if (socket >= 0 && m_socket >= 0 && sameSocket(socket, m_socket))
            return;
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
        if (m_cut && m_job)
            cutLocked();
    }

    // worker thread: the job that runs now; null between jobs
    void setCurrentJob(const void *job)
    {
        QMutexLocker lock(&m_mutex);
        m_job = job;
    }

    // any thread: ends the statement of the job, if it still runs
    void cut(const void *job)
    {
        QMutexLocker lock(&m_mutex);
        if (job && job == m_job)
            cutLocked();
    }

    // any thread: ends whatever statement runs now (the worker is stopping)
    void cutAny()
    {
        QMutexLocker lock(&m_mutex);
        if (m_job)
            cutLocked();
    }

    // worker thread: whether the connection was cut since the last call
    bool takeCut()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_cut, false);
    }

private:
    void cutLocked()
    {
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
        m_cut = true;
    }

    static bool sameSocket(int a, int b)
    {
        struct stat first = {};
        struct stat second = {};
        return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0
            && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }

    QMutex m_mutex;
    int m_socket = -1;
    const void *m_job = nullptr;
    bool m_cut = false;
};

} // namespace

// What the worker's thread uses: shared with it, so that a thread left to end
// on its own after its front has gone finds all of it still there.
struct huxBrokerDatabaseWorkerShared
{
    // Worker thread: runs the job unless the worker is stopping. A cut
    // connection is replaced first, and the cutter follows the connection
    // the job uses (one it opens is followed as it opens).
    void run(const Ticket &ticket, const std::function<void(huxBrokerDatabase &)> &job)
    {
        if (cutter.takeCut())
            database->reconnect();
        cutter.follow(database->connectionSocket());
        cutter.setCurrentJob(&ticket);
        QElapsedTimer clock;
        clock.start();
        job(*database);
        if (jobTimer)
            jobTimer(double(clock.nsecsElapsed()) / 1e9);
        cutter.setCurrentJob(nullptr);
    }

    // worker thread: hands the answer to the front, if it is still there
    void answer(std::function<void()> delivery)
    {
        QMutexLocker lock(&frontMutex);
        if (front)
            QMetaObject::invokeMethod(front, std::move(delivery), Qt::QueuedConnection);
    }

    huxBrokerDatabase *database = nullptr; // used in the worker's thread only
    std::function<void(double seconds)> jobTimer; // the worker's thread only
    huxConnectionCutter cutter;
    // set once the front goes: the jobs still queued are not run
    std::atomic<bool> stopping { false };
    QMutex frontMutex;
    QObject *front = nullptr; // guarded by frontMutex; null once it is gone
};

class huxBrokerDatabaseWorkerPrivate
{
public:
    // on the worker's thread, after the jobs submitted before
    void post(std::function<void()> work)
    {
        QMetaObject::invokeMethod(threadContext, std::move(work), Qt::QueuedConnection);
    }

    // Moves a queued or running job to Missed; true when this call did,
    // cutting the statement of a running one.
    bool miss(Ticket &ticket)
    {
        int state = ticket.load();
        while (state == Queued || state == Running) {
            if (ticket.compare_exchange_weak(state, Missed)) {
                if (state == Running)
                    shared->cutter.cut(&ticket);
                ++missed;
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<huxBrokerDatabaseWorkerShared> shared =
        std::make_shared<huxBrokerDatabaseWorkerShared>();
    QThread *thread = nullptr;
    QObject *threadContext = nullptr; // lives in thread
    int stopDeadlineMs = 0;
    int pending = 0; // caller's thread
    int missed = 0; // caller's thread
};

huxBrokerDatabaseWorker::huxBrokerDatabaseWorker(huxBrokerDatabase *database, int stopDeadlineMs,
                                                 QObject *parent)
    : QObject(parent)
    , d_ptr(new huxBrokerDatabaseWorkerPrivate)
{
    Q_D(huxBrokerDatabaseWorker);
    d->stopDeadlineMs = stopDeadlineMs;
    d->shared->database = database;
    d->shared->front = this;
    database->setConnectionOpened(
        [cutter = &d->shared->cutter](int socket) { cutter->follow(socket); });
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("broker database"));
    d->threadContext = new QObject;
    d->threadContext->moveToThread(d->thread);
    // the database's own QObject side belongs to the thread that uses it
    database->setParent(nullptr);
    database->moveToThread(d->thread);
    connect(d->thread, &QThread::finished, d->threadContext, &QObject::deleteLater);
    d->thread->start();
}

huxBrokerDatabaseWorker::~huxBrokerDatabaseWorker()
{
    Q_D(huxBrokerDatabaseWorker);
    {
        // no answer is handed to a front that is going
        QMutexLocker lock(&d->shared->frontMutex);
        d->shared->front = nullptr;
    }
    // only the running job has to end: the queued ones are skipped
    d->shared->stopping = true;
    // the database closes its connection in the thread that opened it
    d->post([shared = d->shared] {
        delete shared->database;
        shared->database = nullptr;
        QThread::currentThread()->quit();
    });
    if (!d->thread->wait(unsigned(d->stopDeadlineMs))) {
        d->shared->cutter.cutAny();
        d->thread->wait(unsigned(afterCutStopMs));
    }
    if (d->thread->isFinished()) {
        delete d->thread;
        return;
    }
    // Stuck in a connection attempt (libpq's own time-out ends it) or in a
    // statement on a connection the cut did not reach. The thread, its
    // context and the database are left to the process's end rather than
    // destroyed under it.
    qCWarning(lcTelvoraCore) << "The broker's database thread did not end within"
                             << d->stopDeadlineMs + afterCutStopMs << "ms: left to end on its own";
}

void huxBrokerDatabaseWorker::submitErased(int deadlineMs, QObject *context,
                                           std::function<void(huxBrokerDatabase &)> job,
                                           std::function<void(bool)> answer,
                                           std::function<void()> late)
{
    Q_D(huxBrokerDatabaseWorker);
    Q_ASSERT(context && context->thread() == thread());
    const auto ticket = std::make_shared<Ticket>(Queued);
    const QPointer<QObject> receiver(context);
    ++d->pending;
    QTimer::singleShot(deadlineMs, this, [d, ticket, receiver, answer] {
        if (d->miss(*ticket) && receiver)
            answer(false);
    });
    d->post([shared = d->shared, d, ticket, job, receiver, answer, late] {
        int expected = Queued;
        const bool started =
            !shared->stopping && ticket->compare_exchange_strong(expected, Running);
        if (started) {
            shared->run(*ticket, job);
            expected = Running;
        }
        const bool inTime = started && ticket->compare_exchange_strong(expected, Done);
        const bool ranLate = started && !inTime;
        // back to the caller's thread, where the receiver lives; d is
        // touched there only, while the front lives
        shared->answer([d, receiver, answer, late, inTime, ranLate] {
            --d->pending;
            if (!receiver)
                return;
            if (inTime)
                answer(true);
            else if (ranLate && late)
                late();
        });
    });
}

void huxBrokerDatabaseWorker::submitTask(int deadlineMs, QObject *context,
                                         std::function<bool(huxBrokerDatabase &)> job,
                                         std::function<void()> failed)
{
    submit<bool>(deadlineMs, context, std::move(job),
                 [failed](std::optional<bool> succeeded) {
                     if (failed && !succeeded.value_or(false))
                         failed();
                 });
}

bool huxBrokerDatabaseWorker::runErasedAndWait(int deadlineMs,
                                               std::function<void(huxBrokerDatabase &)> job)
{
    Q_D(huxBrokerDatabaseWorker);
    const auto ticket = std::make_shared<Ticket>(Queued);
    const auto finished = std::make_shared<QSemaphore>(0);
    d->post([shared = d->shared, ticket, finished, job] {
        int expected = Queued;
        if (shared->stopping || !ticket->compare_exchange_strong(expected, Running))
            return;
        shared->run(*ticket, job);
        expected = Running;
        if (ticket->compare_exchange_strong(expected, Done))
            finished->release();
    });
    if (finished->tryAcquire(1, deadlineMs))
        return true;
    // the job may end between the wait and the miss: then it counts
    return !d->miss(*ticket);
}

void huxBrokerDatabaseWorker::setJobTimer(std::function<void(double)> timer)
{
    Q_D(huxBrokerDatabaseWorker);
    d->post([shared = d->shared, timer = std::move(timer)] { shared->jobTimer = timer; });
}

int huxBrokerDatabaseWorker::pendingJobs() const
{
    Q_D(const huxBrokerDatabaseWorker);
    return d->pending;
}

int huxBrokerDatabaseWorker::missedDeadlines() const
{
    Q_D(const huxBrokerDatabaseWorker);
    return d->missed;
}
