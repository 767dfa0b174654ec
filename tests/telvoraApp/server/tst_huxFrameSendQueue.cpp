#include "huxFrameSendQueue_p.h"
#include "huxSendRateMeter_p.h"

#include <QTest>

// The video worker's send queue drop rule (huxFrameSendQueue) and its send-rate
// measurement (huxSendRateMeter), without a socket or OpenGL.
class tst_huxFrameSendQueue : public QObject
{
    Q_OBJECT

private slots:
    void dropKeepsNewestUsableFrame_data();
    void dropKeepsNewestUsableFrame();
    void rateCountsBytesThatLeftTheSocket_data();
    void rateCountsBytesThatLeftTheSocket();
    void estimateSmoothsRates();
};

// Frames by letter, oldest first: P predicted, I intra, S start (of a stream, also intra).
static huxFrameSendQueue queueOf(const QString &kinds)
{
    huxFrameSendQueue queue;
    for (int index = 0; index < kinds.size(); ++index) {
        QSharedPointer<FramePacket> frame(new FramePacket);
        frame->setId(unsigned(index));
        frame->setIsIntraCoded(kinds.at(index) != QLatin1Char('P'));
        frame->setIsStartFrame(kinds.at(index) == QLatin1Char('S'));
        queue.append(frame);
    }
    return queue;
}

void tst_huxFrameSendQueue::dropKeepsNewestUsableFrame_data()
{
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<unsigned>("firstKeptId");

    QTest::newRow("before the newest intra frame") << "PPIP" << 2 << 2u;
    QTest::newRow("the oldest start frame goes too") << "SPI" << 2 << 2u;
    QTest::newRow("a later start frame wins over a newer intra frame") << "PSPI" << 1 << 1u;
    QTest::newRow("intra frame first: nothing") << "IP" << 0 << 0u;
    QTest::newRow("no intra frame: nothing") << "PPP" << 0 << 0u;
    QTest::newRow("newest frame is intra") << "PPPI" << 3 << 3u;
    QTest::newRow("one frame") << "P" << 0 << 0u;
}

void tst_huxFrameSendQueue::dropKeepsNewestUsableFrame()
{
    QFETCH(QString, kinds);
    QFETCH(int, dropped);
    QFETCH(unsigned, firstKeptId);

    huxFrameSendQueue queue = queueOf(kinds);
    QCOMPARE(queue.dropStaleFrames(), dropped);
    QCOMPARE(queue.size(), kinds.size() - dropped);
    // what is left keeps its order
    for (unsigned id = firstKeptId; id < unsigned(kinds.size()); ++id)
        QCOMPARE(queue.takeOldest()->id(), id);
    QVERIFY(queue.isEmpty());
    QVERIFY(queue.takeOldest().isNull());
}

void tst_huxFrameSendQueue::rateCountsBytesThatLeftTheSocket_data()
{
    QTest::addColumn<QList<qint64>>("written"); // bytes handed over before each check
    QTest::addColumn<QList<qint64>>("unsent"); // the socket's unsent bytes at each check
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<float>("kiloBitsPerSec");

    QTest::newRow("all sent") << QList<qint64> { 125000 } << QList<qint64> { 0 } << qint64(1000)
                              << 1000.0f;
    QTest::newRow("part still in the socket")
        << QList<qint64> { 200000 } << QList<qint64> { 75000 } << qint64(1000) << 1000.0f;
    QTest::newRow("backlog drains over two checks")
        << QList<qint64> { 100000, 50000 } << QList<qint64> { 60000, 0 } << qint64(500) << 2400.0f;
    QTest::newRow("nothing sent") << QList<qint64> { 0 } << QList<qint64> { 0 } << qint64(1000)
                                  << 0.0f;
    QTest::newRow("no time passed")
        << QList<qint64> { 1000 } << QList<qint64> { 0 } << qint64(0) << 8000.0f; // counted as 1 ms
}

void tst_huxFrameSendQueue::rateCountsBytesThatLeftTheSocket()
{
    QFETCH(QList<qint64>, written);
    QFETCH(QList<qint64>, unsent);
    QFETCH(qint64, elapsedMs);
    QFETCH(float, kiloBitsPerSec);

    huxSendRateMeter meter;
    meter.restart(5000);
    for (int check = 0; check < written.size(); ++check) {
        meter.packetWritten(written.at(check));
        meter.account(unsent.at(check));
    }
    QCOMPARE(meter.measure(5000 + elapsedMs), kiloBitsPerSec);
    // the next period starts empty
    QCOMPARE(meter.measure(6000 + elapsedMs), 0.0f);
}

void tst_huxFrameSendQueue::estimateSmoothsRates()
{
    huxSendRateMeter meter;
    meter.restart(0);
    meter.packetWritten(250000);
    meter.account(0);
    meter.measure(1000); // 2000 kbit/s
    QCOMPARE(meter.updateEstimate(), 2000.0f); // the first rate as it is
    meter.packetWritten(125000);
    meter.account(0);
    meter.measure(2000); // 1000 kbit/s
    QCOMPARE(meter.updateEstimate(), 0.1f * 1000.0f + 0.9f * 2000.0f);
}

QTEST_GUILESS_MAIN(tst_huxFrameSendQueue)

#include "tst_huxFrameSendQueue.moc"
