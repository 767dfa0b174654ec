#include "VavodiAbstractController.h"

#include "VavodiWorkerThread.h"
#include "huxNectLogging.h"

#include <QPointer>
#include <QThread>

namespace {
// A worker that is inside a long sensor read gets this long to come back
// before its thread is forced down.
constexpr unsigned long politeWaitMs = 500;
constexpr unsigned long lastChanceWaitMs = 5000;
} // namespace

class VavodiAbstractControllerPrivate
{
public:
    // Quits the thread's event loop and waits for it; terminates it only when
    // it has not come back after the last chance either.
    void endThread();

    QString recordingFilename;
    QString calibrationFilename;
    QThread *thread = nullptr;
    VavodiWorkerThread *worker = nullptr;
    QList<QMetaObject::Connection> connections;
};

void VavodiAbstractControllerPrivate::endThread()
{
    if (!thread || !thread->isRunning())
        return;
    thread->requestInterruption();
    thread->quit();
    if (thread->wait(politeWaitMs))
        return;
    qCWarning(lcHuxNect) << "VavodiAbstractController : Failed to end thread.";
    if (thread->wait(lastChanceWaitMs))
        return;
    qCCritical(lcHuxNect)
        << "VavodiAbstractController : worker thread does not end, terminating it";
    thread->terminate();
    thread->wait();
}

VavodiAbstractController::VavodiAbstractController()
    : huxAbstractObject(nullptr)
    , d_ptr(new VavodiAbstractControllerPrivate)
{ }

VavodiAbstractController::~VavodiAbstractController()
{
    Q_D(VavodiAbstractController);
    d->endThread();
    delete d->thread;
}

void VavodiAbstractController::setRecordingFilename(QString fileName)
{
    d_func()->recordingFilename = fileName;
}

QString VavodiAbstractController::recordingFilename() const
{
    return d_func()->recordingFilename;
}

void VavodiAbstractController::setCalibrationFilename(const QString &fileName)
{
    d_func()->calibrationFilename = fileName;
}

QString VavodiAbstractController::calibrationFilename() const
{
    return d_func()->calibrationFilename;
}

VavodiWorkerThread *VavodiAbstractController::workerThread() const
{
    return d_func()->worker;
}

void VavodiAbstractController::setWorker(VavodiWorkerThread *worker)
{
    Q_D(VavodiAbstractController);
    if (isRunning())
        stop();
    // the old thread must have ended before its object goes
    d->endThread();
    for (const QMetaObject::Connection &connection : qAsConst(d->connections))
        disconnect(connection);
    d->connections.clear();
    delete d->thread;
    d->thread = new QThread;
    d->worker = worker;
    if (!worker)
        return;
    worker->moveToThread(d->thread);
    d->connections
        << connect(d->thread, &QThread::started, worker, &VavodiWorkerThread::initialize)
        << connect(worker, &VavodiWorkerThread::userExited, this,
                   &VavodiAbstractController::userExited)
        << connect(worker, &VavodiWorkerThread::userLost, this, &VavodiAbstractController::userLost)
        << connect(worker, &VavodiWorkerThread::userCalibrationStart, this,
                   &VavodiAbstractController::userCalibrationStart)
        << connect(this, &VavodiAbstractController::started, worker, &VavodiWorkerThread::start)
        << connect(this, &VavodiAbstractController::stoped, worker, &VavodiWorkerThread::stop);
}

void VavodiAbstractController::startThread()
{
    Q_D(VavodiAbstractController);
    if (!d->thread || !d->worker) {
        qCWarning(lcHuxNect) << "Attempt to start controller that has not been set";
        return;
    }
    if (!isInitialized()) {
        qCWarning(lcHuxNect) << "cannot start worker thread as initialization has failed";
        return;
    }
    d->thread->start(QThread::InheritPriority);
}

void VavodiAbstractController::stopThread()
{
    Q_D(VavodiAbstractController);
    stop();
    if (d->thread)
        d->thread->quit();
}

void VavodiAbstractController::start()
{
    emit started();
}

void VavodiAbstractController::stop()
{
    emit stoped();
}

bool VavodiAbstractController::isRunning() const
{
    Q_D(const VavodiAbstractController);
    return d->thread && d->thread->isRunning();
}
