#include "QSkeletonDataEvent.h"
#include "huxSyntheticUser.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
// an event type built on the protected constructor, as a plug-in might
class DerivedSkeletonEvent : public QSkeletonDataEvent
{
public:
    explicit DerivedSkeletonEvent(const QSkeletonData &data)
        : QSkeletonDataEvent(data, QImage(), QImage(), QEvent::Type(2001))
    { }
};

// stands for the skeleton data controller: keeps what the events carried
class SkeletonReceiver : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::Type(2000))
            return QObject::event(event);
        received.append(static_cast<QSkeletonDataEvent *>(event)->skeletonData());
        receivedInThread = QThread::currentThread();
        return true;
    }
    QList<QSkeletonData> received;
    QThread *receivedInThread = nullptr;
};
} // namespace

class tst_QSkeletonDataEvent : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void onlyOneEventAlive();
    void eventHoldsCopies();
    void otherEventsLeaveTheCounterAlone();
    void racingWorkersGetOneEvent();
    void postedEventsFlowFrameByFrame();
};

void tst_QSkeletonDataEvent::cleanup()
{
    QCOMPARE(QSkeletonDataEvent::instanceCount(), 0);
}

void tst_QSkeletonDataEvent::onlyOneEventAlive()
{
    const QSkeletonData data = huxSyntheticUser().nextFrame();
    std::unique_ptr<QSkeletonDataEvent> first(
        QSkeletonDataEvent::createEvent(data, QImage(), QImage()));
    QVERIFY(first);
    QCOMPARE(first->type(), QEvent::Type(2000));
    QVERIFY(!QSkeletonDataEvent::createEvent(data, QImage(), QImage()));
    QCOMPARE(QSkeletonDataEvent::instanceCount(), 1);

    first.reset();
    QCOMPARE(QSkeletonDataEvent::instanceCount(), 0);
    std::unique_ptr<QSkeletonDataEvent> next(
        QSkeletonDataEvent::createEvent(data, QImage(), QImage()));
    QVERIFY(next);
}

void tst_QSkeletonDataEvent::eventHoldsCopies()
{
    huxSyntheticUser builder(6);
    QSkeletonData data = builder.nextFrame();
    const QSkeletonData sent = data;
    QImage camera(4, 3, QImage::Format_RGB32);
    camera.fill(Qt::red);
    QImage depth(4, 3, QImage::Format_Grayscale8);
    depth.fill(7);
    std::unique_ptr<QSkeletonDataEvent> event(QSkeletonDataEvent::createEvent(data, camera, depth));

    // the producer reuses its values for the next frame
    data.setId(9);
    data.resetJoints();
    camera.fill(Qt::blue);
    depth.fill(0);

    QCOMPARE(event->skeletonData(), sent);
    QCOMPARE(event->skeletonData().id(), 6);
    QCOMPARE(event->cameraImage().pixel(0, 0), QColor(Qt::red).rgb());
    QCOMPARE(int(event->depthImage().constScanLine(2)[3]), 7);
}

// An event made by a subclass never raised the counter, so destroying it must
// not lower it: otherwise the counter goes negative and every later frame is refused.
void tst_QSkeletonDataEvent::otherEventsLeaveTheCounterAlone()
{
    const QSkeletonData data = huxSyntheticUser().nextFrame();
    {
        DerivedSkeletonEvent derived(data);
        QCOMPARE(derived.skeletonData(), data);
        QCOMPARE(QSkeletonDataEvent::instanceCount(), 0);
    }
    QCOMPARE(QSkeletonDataEvent::instanceCount(), 0);

    std::unique_ptr<QSkeletonDataEvent> counted(
        QSkeletonDataEvent::createEvent(data, QImage(), QImage()));
    QVERIFY(counted);
    {
        DerivedSkeletonEvent whileOneIsAlive(data);
    }
    QCOMPARE(QSkeletonDataEvent::instanceCount(), 1);
    QVERIFY(!QSkeletonDataEvent::createEvent(data, QImage(), QImage()));
}

// Two sensor workers call createEvent at the same moment, round after round:
// exactly one of them gets the event each time.
void tst_QSkeletonDataEvent::racingWorkersGetOneEvent()
{
    constexpr int rounds = 2000;
    const QSkeletonData data = huxSyntheticUser().nextFrame();
    QSemaphore start[2];
    QSemaphore done;
    QAtomicInt winners[2];
    QAtomicPointer<QSkeletonDataEvent> created[2];

    const auto worker = [&](int index) {
        for (int round = 0; round < rounds; ++round) {
            start[index].acquire();
            QSkeletonDataEvent *event = QSkeletonDataEvent::createEvent(data, QImage(), QImage());
            created[index].storeRelease(event);
            if (event)
                winners[index].ref();
            done.release();
        }
    };
    std::unique_ptr<QThread> first(QThread::create(worker, 0));
    std::unique_ptr<QThread> second(QThread::create(worker, 1));
    first->start();
    second->start();

    int lostRounds = 0;
    for (int round = 0; round < rounds; ++round) {
        start[0].release();
        start[1].release();
        QVERIFY(done.tryAcquire(2, 30000));
        QSkeletonDataEvent *a = created[0].loadAcquire();
        QSkeletonDataEvent *b = created[1].loadAcquire();
        if (bool(a) == bool(b))
            ++lostRounds;
        delete a;
        delete b;
        QCOMPARE(QSkeletonDataEvent::instanceCount(), 0);
    }
    QVERIFY(first->wait(30000));
    QVERIFY(second->wait(30000));
    QCOMPARE(lostRounds, 0);
    QCOMPARE(winners[0].loadAcquire() + winners[1].loadAcquire(), rounds);
}

// A worker thread posts frames as fast as it can; while the GUI thread has
// not handled the posted event, further frames are dropped.
void tst_QSkeletonDataEvent::postedEventsFlowFrameByFrame()
{
    SkeletonReceiver receiver;
    QAtomicInt posted;
    QAtomicInt dropped;
    QAtomicInt stop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        huxSyntheticUser builder(2);
        const QDeadlineTimer deadline(30000);
        while (!stop.loadAcquire() && !deadline.hasExpired()) {
            const QSkeletonData frame = builder.nextFrame();
            if (QSkeletonDataEvent *event =
                    QSkeletonDataEvent::createEvent(frame, QImage(), QImage())) {
                QCoreApplication::postEvent(&receiver, event);
                posted.ref();
            } else {
                dropped.ref();
            }
            QThread::yieldCurrentThread();
        }
    }));
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.received.size() >= 5 && dropped.loadAcquire() > 0, 30000);
    stop.storeRelease(1);
    QVERIFY(worker->wait(30000));
    QTRY_COMPARE(receiver.received.size(), posted.loadAcquire());
    QCOMPARE(receiver.receivedInThread, QThread::currentThread());
    for (int i = 1; i < receiver.received.size(); ++i)
        QVERIFY(receiver.received.at(i).timeStamp() > receiver.received.at(i - 1).timeStamp());
}

QTEST_GUILESS_MAIN(tst_QSkeletonDataEvent)
#include "tst_QSkeletonDataEvent.moc"
