#include "huxScriptedVeltapTouchProducer.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTest>

#include <atomic>
#include <thread>

// This program compiles the producer base and the frame with ThreadSanitizer
// (see CMakeLists.txt): a race in the hand-over ends the program with an
// error. What Qt's uninstrumented library hides from the sanitizer is listed
// in the suppressions file beside this one.
Q_LOGGING_CATEGORY(lcHuxNect, "hux.nect")

namespace {

constexpr int frameCount = 10000;

// Consumes in the GUI thread as the hover data controller does: one take-over
// per notice. The notice (a queued signal) only marks that a take-over is due;
// take() runs it from the test's own loop, outside Qt's event delivery.
class Consumer : public QObject
{
    Q_OBJECT
public:
    explicit Consumer(QAbstractVeltapTouchController *producer)
        : m_producer(producer)
    {
        connect(producer, &QAbstractVeltapTouchController::veltapTouchDataReady, this,
                &Consumer::onReady);
    }

    void take()
    {
        if (!m_due)
            return;
        m_due = false;
        outstanding.fetchAndSubOrdered(1); // before the take-over that allows the next notice
        const QVeltapTouchData frame = m_producer->veltapTouchData();
        if (frame.timestamp() == 0)
            emptyTakeOver = true;
        if (frame.timestamp() <= lastTimestamp)
            order = false;
        lastTimestamp = frame.timestamp();
    }

    QAtomicInt outstanding; // notices emitted and not yet taken
    int mostOutstanding = 0; // written by the sending thread only
    int notices = 0;
    qint64 lastTimestamp = -1;
    bool order = true;
    bool emptyTakeOver = false;

private slots:
    void onReady()
    {
        ++notices;
        m_due = true;
    }

private:
    QAbstractVeltapTouchController *m_producer;
    bool m_due = false;
};

// the sensor thread: hands over numbered frames as fast as it can
void sendFrames(huxScriptedVeltapTouchProducer *producer)
{
    for (int i = 1; i <= frameCount; ++i) {
        QVeltapTouchData frame;
        frame.setTimestamp(i);
        QVeltapTouchData::Finger finger;
        finger.id = i;
        frame.appendFingerData(finger);
        producer->deliver(frame);
    }
}

} // namespace

class tst_QAbstractVeltapTouchControllerHandOver : public QObject
{
    Q_OBJECT
private slots:
    void tenThousandFramesNewestWins();
};

void tst_QAbstractVeltapTouchControllerHandOver::tenThousandFramesNewestWins()
{
    huxScriptedVeltapTouchProducer producer;
    Consumer consumer(&producer);
    // counts each notice in the sending thread, as it is emitted
    connect(
        &producer, &QAbstractVeltapTouchController::veltapTouchDataReady, &producer,
        [&consumer] {
            consumer.mostOutstanding =
                qMax(consumer.mostOutstanding, consumer.outstanding.fetchAndAddOrdered(1) + 1);
        },
        Qt::DirectConnection);
    // a plain thread: QThread's own bookkeeping is invisible to the sanitizer
    std::atomic<bool> sent { false };
    std::thread sender([&producer, &sent] {
        sendFrames(&producer);
        sent.store(true);
    });

    QDeadlineTimer deadline(120000);
    while (!sent.load() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        consumer.take();
    }
    sender.join();
    QVERIFY(sent.load());
    // the notice for the last frames may still be queued
    while (consumer.lastTimestamp != frameCount && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        consumer.take();
    }
    QCOMPARE(consumer.lastTimestamp, qint64(frameCount));

    QVERIFY(consumer.order);
    QVERIFY(!consumer.emptyTakeOver);
    QCOMPARE(consumer.mostOutstanding, 1);
    QVERIFY(consumer.notices >= 1);
    QVERIFY(consumer.notices <= frameCount);
    // nothing left behind: no further notice, and the frame is the newest
    QCoreApplication::processEvents();
    QCOMPARE(consumer.outstanding.loadAcquire(), 0);
    QCOMPARE(producer.veltapTouchData().fingerData().first().id, frameCount);
}

QTEST_GUILESS_MAIN(tst_QAbstractVeltapTouchControllerHandOver)
#include "tst_QAbstractVeltapTouchControllerHandOver.moc"
