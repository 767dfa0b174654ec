#include "huxLoginCheckRunner.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>

struct huxLoginCheckRunner::Request
{
    QPointer<QObject> context;
    Done done;
    QPointer<QTimer> deadline;
    bool answered = false;
    // read by the pool's thread before it asks the directory
    std::shared_ptr<std::atomic_bool> abandoned = std::make_shared<std::atomic_bool>(false);
};

huxLoginCheckRunner::huxLoginCheckRunner(std::shared_ptr<const huxLoginCheck> check, int deadlineMs,
                                         int maxConcurrentChecks, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
    , m_deadlineMs(deadlineMs)
{
    m_pool.setMaxThreadCount(qMax(1, maxConcurrentChecks));
}

huxLoginCheckRunner::~huxLoginCheckRunner()
{
    // the watchers, children of this object, go after the checks that run
    m_pool.waitForDone();
}

void huxLoginCheckRunner::check(QObject *context, const QString &userName, const QString &password,
                                Done done)
{
    auto request = std::make_shared<Request>();
    request->context = context;
    request->done = std::move(done);

    request->deadline = new QTimer(this);
    request->deadline->setSingleShot(true);
    connect(request->deadline, &QTimer::timeout, this, [this, request] {
        finish(
            request,
            { huxLoginCheck::Unchecked,
              QStringLiteral("the check found no answer within %1 s").arg(m_deadlineMs / 1000.0) });
    });
    // a client that left needs no verdict, nor a directory asked for it
    connect(context, &QObject::destroyed, this, [this, request] { finish(request, {}); });
    request->deadline->start(m_deadlineMs);

    const std::shared_ptr<const huxLoginCheck> check = m_check;
    const std::shared_ptr<std::atomic_bool> abandoned = request->abandoned;
    auto *watcher = new QFutureWatcher<huxLoginCheck::Verdict>(this);
    // emitted in this thread: the hand-over from the pool's thread is queued
    connect(watcher, &QFutureWatcherBase::finished, this, [this, request, watcher] {
        finish(request, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [check, abandoned, userName, password] {
        if (abandoned->load())
            return huxLoginCheck::Verdict { huxLoginCheck::Unchecked,
                                            QStringLiteral("the check was given up") };
        return check->check(userName, password);
    }));
}

void huxLoginCheckRunner::finish(const std::shared_ptr<Request> &request,
                                 const huxLoginCheck::Verdict &verdict)
{
    if (request->answered)
        return;
    request->answered = true;
    request->abandoned->store(true);
    if (request->deadline) {
        request->deadline->stop();
        request->deadline->deleteLater();
    }
    // the context's destruction already ended the request, without a verdict
    if (request->context)
        request->done(verdict);
}
