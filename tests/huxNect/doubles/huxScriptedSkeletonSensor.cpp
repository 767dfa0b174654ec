#include "huxScriptedSkeletonSensor.h"

#include "QSkeletonDataController.h"
#include "QSkeletonDataEvent.h"
#include "QSkeletonReader.h"
#include "VavodiAbstractControllerFactory.h"
#include "huxAbstractProcessFactory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

namespace {
// how long a gated read waits for its frame before letting the loop turn
constexpr int gateWaitMs = 20;

QAtomicInt scriptedLeftState { QSkeletonData::HandElse };
QAtomicInt scriptedRightState { QSkeletonData::HandElse };
QAtomicInt recognizerFailing { 0 };
QAtomicInt leftRuns { 0 };
QAtomicInt rightRuns { 0 };
} // namespace

ScriptedWorker::ScriptedWorker() = default;

void ScriptedWorker::appendFrames(const QList<QList<QSkeletonData>> &frames)
{
    QMutexLocker locker(&m_mutex);
    m_script << frames;
}

bool ScriptedWorker::appendPoseLibrary(const QString &path)
{
    QSkeletonReader reader;
    if (!reader.open(path))
        return false;
    QList<QList<QSkeletonData>> frames;
    while (reader.readNext())
        frames << QList<QSkeletonData> { reader.data() };
    appendFrames(frames);
    return !frames.isEmpty();
}

void ScriptedWorker::setGated(bool gated)
{
    QMutexLocker locker(&m_mutex);
    m_gated = gated;
}

void ScriptedWorker::releaseFrames(int count)
{
    m_gate.release(count);
}

void ScriptedWorker::setSlowReads(int milliseconds, ReadProbe *probe)
{
    QMutexLocker locker(&m_mutex);
    m_readDurationMs = milliseconds;
    m_probe = probe;
}

bool ScriptedWorker::waitForScriptEnd(int timeoutMs)
{
    return m_scriptEnd.tryAcquire(1, timeoutMs);
}

void ScriptedWorker::initialize()
{
    m_initializeCount.fetchAndAddOrdered(1);
    VavodiWorkerThread::initialize();
}

void ScriptedWorker::processNextFrame()
{
    QList<QSkeletonData> users;
    int readDurationMs = 0;
    ReadProbe *probe = nullptr;
    bool gated = false;
    {
        QMutexLocker locker(&m_mutex);
        if (m_script.isEmpty()) {
            stop();
            m_scriptEnd.release();
            return;
        }
        gated = m_gated;
    }
    // the test hands frames out one by one, as a sensor delivers them
    if (gated && !m_gate.tryAcquire(1, gateWaitMs))
        return;
    {
        QMutexLocker locker(&m_mutex);
        users = m_script.takeFirst();
        readDurationMs = m_readDurationMs;
        probe = m_probe;
    }
    if (readDurationMs > 0) {
        // a sensor read that takes its time; the controller may ask the thread to end meanwhile
        if (probe)
            probe->started.release();
        QDeadlineTimer read(readDurationMs);
        while (!read.hasExpired())
            QThread::msleep(5);
        if (probe)
            probe->completed.ref();
    }
    const QSkeletonData selected = selectSkeletonFromList(users);
    m_played.ref();
    QSkeletonDataEvent *event = QSkeletonDataEvent::createEvent(selected, QImage(), QImage());
    if (!event) {
        m_dropped.ref();
        return;
    }
    QCoreApplication::postEvent(QSkeletonDataController::instance(), event);
    m_posted.ref();
}

const char *const ScriptedController::typeName = "scriptedSensor";

bool ScriptedController::registerType()
{
    return VavodiAbstractControllerFactory::instance()->registerControllerType(
        QString::fromLatin1(typeName),
        []() -> VavodiAbstractController * { return new ScriptedController; });
}

ScriptedController::ScriptedController() = default;

ScriptedController::~ScriptedController()
{
    // A stopped thread reports that it no longer runs while it still deletes
    // the worker at its end: let it finish before the worker is looked at (a
    // thread still running is the base's to stop).
    if (m_workerThread && !m_workerThread->isRunning() && !m_workerThread->wait(10000))
        qWarning("ScriptedController: the worker's thread did not end within 10 s");
    // a worker whose thread never ran is not deleted by the thread's end
    if (m_worker && !isRunning())
        delete m_worker;
    for (const QPointer<ScriptedWorker> &worker : qAsConst(m_retired))
        delete worker.data();
}

void ScriptedController::adopt(ScriptedWorker *worker)
{
    m_worker = worker;
    setWorker(worker);
    m_workerThread = worker->thread();
    connect(worker->thread(), &QThread::finished, worker, &QObject::deleteLater);
}

void ScriptedController::initialize()
{
    if (m_sensorMissing) {
        m_initialized = false;
        return;
    }
    if (!m_worker)
        adopt(new ScriptedWorker);
    m_initialized = true;
}

ScriptedWorker *ScriptedController::replaceWorker()
{
    // the old worker's thread ends inside setWorker(); its deferred delete then runs
    const bool hadRunningThread = isRunning();
    ScriptedWorker *old = m_worker;
    adopt(new ScriptedWorker);
    if (old && !hadRunningThread)
        m_retired << old;
    return m_worker;
}

ScriptedHandRecognizer::ScriptedHandRecognizer(QSkeletonData::QSkeletonSide side)
    : m_side(side)
{ }

void ScriptedHandRecognizer::registerProcesses()
{
    huxAbstractProcessFactory *factory = huxAbstractProcessFactory::instance();
    factory->registerProcess(QStringLiteral("cvProcessHandRecognizer_Left"),
                             []() { return new ScriptedHandRecognizer(QSkeletonData::LeftSide); });
    factory->registerProcess(QStringLiteral("cvProcessHandRecognizer_Right"),
                             []() { return new ScriptedHandRecognizer(QSkeletonData::RightSide); });
}

void ScriptedHandRecognizer::setHandState(QSkeletonData::QSkeletonSide side,
                                          QSkeletonData::HandState state)
{
    (side == QSkeletonData::LeftSide ? scriptedLeftState : scriptedRightState).storeRelease(state);
}

void ScriptedHandRecognizer::setFailing(bool failing)
{
    recognizerFailing.storeRelease(failing ? 1 : 0);
}

int ScriptedHandRecognizer::runs(QSkeletonData::QSkeletonSide side)
{
    return (side == QSkeletonData::LeftSide ? leftRuns : rightRuns).loadAcquire();
}

void ScriptedHandRecognizer::reset()
{
    scriptedLeftState.storeRelease(QSkeletonData::HandElse);
    scriptedRightState.storeRelease(QSkeletonData::HandElse);
    recognizerFailing.storeRelease(0);
    leftRuns.storeRelease(0);
    rightRuns.storeRelease(0);
}

QString ScriptedHandRecognizer::identifier() const
{
    return m_side == QSkeletonData::LeftSide ? QStringLiteral("cvProcessHandRecognizer_Left")
                                             : QStringLiteral("cvProcessHandRecognizer_Right");
}

int ScriptedHandRecognizer::generateData()
{
    (m_side == QSkeletonData::LeftSide ? leftRuns : rightRuns).ref();
    QSkeletonData frame = input(0);
    const int state =
        (m_side == QSkeletonData::LeftSide ? scriptedLeftState : scriptedRightState).loadAcquire();
    if (state != QSkeletonData::HandElse)
        frame.setHandState(m_side, QSkeletonData::HandState(state));
    r_output() = frame;
    return recognizerFailing.loadAcquire() ? 1 : 0;
}
