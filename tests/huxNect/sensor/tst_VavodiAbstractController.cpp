#include "QSkeletonDataController.h"
#include "QSkeletonDataEvent.h"
#include "QSkeletonWriter.h"
#include "huxScriptedSkeletonSensor.h"
#include "huxSyntheticUser.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int scriptTimeoutMs = 20000;

QList<QList<QSkeletonData>> framesOf(int id, int count, bool rightRaised)
{
    huxSyntheticUser user(id);
    user.setArmPose(QSkeletonData::RightSide,
                    rightRaised ? huxSyntheticUser::ArmForward : huxSyntheticUser::ArmDown);
    QList<QList<QSkeletonData>> frames;
    for (int frame = 0; frame < count; ++frame)
        frames << QList<QSkeletonData> { user.nextFrame() };
    return frames;
}
} // namespace

class tst_VavodiAbstractController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ScriptedHandRecognizer::registerProcesses(); }
    void init();
    void cleanup();

    void startRefused_data();
    void startRefused();
    void workerSignalsRelayed();
    void threadedRunDropsFramesAndLosesUserOnce();
    void playsRecordedPoseLibrary();
    void replacingWorkerOfRunningController();
    void destructionWaitsForSlowRead();

private:
    QScopedPointer<ScriptedController> m_controller;
};

void tst_VavodiAbstractController::init()
{
    m_controller.reset(new ScriptedController);
    // the hub that the worker posts to, in the GUI thread
    QSkeletonDataController::instance();
}

void tst_VavodiAbstractController::cleanup()
{
    // the worker's thread ends before the hub it posts to goes
    m_controller.reset();
    QSkeletonDataController::destroy();
}

void tst_VavodiAbstractController::startRefused_data()
{
    QTest::addColumn<bool>("initialize");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no worker set") << false << "Attempt to start controller that has not been set";
    QTest::newRow("initialization failed")
        << true << "cannot start worker thread as initialization has failed";
}

void tst_VavodiAbstractController::startRefused()
{
    QFETCH(bool, initialize);
    QFETCH(QString, warning);
    if (initialize) {
        m_controller->initialize();
        m_controller->setSensorMissing(true);
        m_controller->initialize();
    }
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    m_controller->startThread();
    QVERIFY(!m_controller->isRunning());
}

void tst_VavodiAbstractController::workerSignalsRelayed()
{
    m_controller->initialize();
    QSignalSpy exited(m_controller.data(), &VavodiAbstractController::userExited);
    QSignalSpy calibrating(m_controller.data(), &VavodiAbstractController::userCalibrationStart);
    m_controller->startThread();
    QTRY_VERIFY(m_controller->isRunning());
    ScriptedWorker *worker = m_controller->worker();
    // from the worker's own thread, as a sensor reports it
    QMetaObject::invokeMethod(worker, [worker]() {
        emit worker->userExited(5);
        emit worker->userCalibrationStart(6);
    });
    QTRY_COMPARE(exited.count(), 1);
    QCOMPARE(exited.first().first().toInt(), 5);
    QTRY_COMPARE(calibrating.count(), 1);
    QCOMPARE(calibrating.first().first().toInt(), 6);
    m_controller->stopThread();
    QTRY_VERIFY(!m_controller->isRunning());
}

void tst_VavodiAbstractController::threadedRunDropsFramesAndLosesUserOnce()
{
    QSkeletonDataController *hub = QSkeletonDataController::instance();
    hub->setActiveController(m_controller.data());
    QSignalSpy delivered(hub, &QSkeletonDataController::cameraImageReady);
    QSignalSpy lost(m_controller.data(), &VavodiAbstractController::userLost);
    QSignalSpy tracked(hub, &QSkeletonDataController::userTracked);
    QSignalSpy followed(hub, &QSkeletonDataController::activeUserChanged);
    m_controller->initialize();
    ScriptedWorker *worker = m_controller->worker();
    worker->appendFrames(framesOf(7, 200, true));
    m_controller->startThread();
    m_controller->start();

    // The GUI thread is busy (it waits here without its event loop) while the
    // sensor plays 200 frames: the first is posted, the others are dropped.
    QVERIFY(worker->waitForScriptEnd(scriptTimeoutMs));
    QCOMPARE(worker->playedFrames(), 200);
    QCOMPARE(worker->postedFrames(), 1);
    QCOMPARE(worker->droppedFrames(), 199);
    QTRY_COMPARE(delivered.count(), 1);
    QCOMPARE(QSkeletonDataEvent::instanceCount(), 0);

    // Interaction with user 7, who raised an arm; then the user is gone.
    hub->setInteractive(true);
    worker->appendFrames(framesOf(7, 3, false));
    m_controller->start();
    // (on a slow machine the loss may come right behind the first frame)
    QTRY_VERIFY(followed.contains(QVariantList { 7 }));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, scriptTimeoutMs);
    QCOMPARE(lost.first().first().toInt(), 7);
    QTRY_VERIFY(!hub->interactive());
    QCOMPARE(hub->currentActiveUser(), -1);

    // more frames of somebody else: the loss is not reported again
    worker->appendFrames(framesOf(8, 30, false));
    m_controller->start();
    QTRY_COMPARE_WITH_TIMEOUT(worker->playedFrames(), 233, scriptTimeoutMs);
    QTRY_COMPARE(QSkeletonDataEvent::instanceCount(), 0);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(tracked.count(QVariantList { false }), 1);
}

void tst_VavodiAbstractController::playsRecordedPoseLibrary()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("raising.xml"));
    {
        QSkeletonWriter writer;
        QVERIFY(writer.open(path, false));
        for (const QList<QSkeletonData> &frame : framesOf(11, 3, true))
            writer.serializeQSkeletonData(frame.first());
    }
    QSkeletonDataController *hub = QSkeletonDataController::instance();
    QSignalSpy delivered(hub, &QSkeletonDataController::cameraImageReady);
    m_controller->initialize();
    ScriptedWorker *worker = m_controller->worker();
    QVERIFY(worker->appendPoseLibrary(path));
    worker->setGated(true);
    m_controller->startThread();
    m_controller->start();
    // one frame at a time, so none is dropped
    for (int frame = 1; frame <= 3; ++frame) {
        worker->releaseFrames(1);
        QTRY_COMPARE(delivered.count(), frame);
    }
    QCOMPARE(worker->droppedFrames(), 0);
    QVERIFY(worker->waitForScriptEnd(scriptTimeoutMs));
}

void tst_VavodiAbstractController::replacingWorkerOfRunningController()
{
    m_controller->initialize();
    QPointer<ScriptedWorker> first = m_controller->worker();
    first->appendFrames(framesOf(3, 1000, false));
    first->setGated(true);
    m_controller->startThread();
    m_controller->start();
    first->releaseFrames(2);
    QTRY_COMPARE(first->playedFrames(), 2);

    // the old thread ends (and its worker with it) before the new one takes over
    ScriptedWorker *second = m_controller->replaceWorker();
    QVERIFY(first.isNull());
    QVERIFY(!m_controller->isRunning());
    second->appendFrames(framesOf(4, 3, false));
    m_controller->startThread();
    m_controller->start();
    QTRY_COMPARE(second->playedFrames(), 3);
}

void tst_VavodiAbstractController::destructionWaitsForSlowRead()
{
    ScriptedWorker::ReadProbe probe;
    m_controller->initialize();
    // one sensor read takes longer than the polite wait of the shut-down
    m_controller->worker()->setSlowReads(1500, &probe);
    m_controller->worker()->appendFrames(framesOf(3, 1, false));
    m_controller->startThread();
    m_controller->start();
    QVERIFY(probe.started.tryAcquire(1, scriptTimeoutMs));
    QTest::ignoreMessage(QtWarningMsg, "VavodiAbstractController : Failed to end thread.");
    m_controller.reset();
    // the read came to its end: the thread was not killed in the middle of it
    QCOMPARE(probe.completed.loadAcquire(), 1);
}

QTEST_MAIN(tst_VavodiAbstractController)
#include "tst_VavodiAbstractController.moc"
