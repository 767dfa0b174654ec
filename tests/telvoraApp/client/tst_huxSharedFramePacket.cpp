#include "huxSharedClientTexture.h"
#include "huxSharedFramePacket.h"
#include "huxSharedImageBuffer.h"

#include <QtTest>

namespace {

// One letter per packet, oldest first: p plain, i intra-coded, S start frame
// (a start frame is intra-coded as well). Each packet's id is its position.
QList<QSharedPointer<FramePacket>> framesFromPattern(const QString &pattern)
{
    QList<QSharedPointer<FramePacket>> frames;
    for (int i = 0; i < pattern.size(); ++i) {
        auto frame = QSharedPointer<FramePacket>::create();
        frame->setId(uint(i));
        frame->setIsIntraCoded(pattern.at(i) != QLatin1Char('p'));
        frame->setIsStartFrame(pattern.at(i) == QLatin1Char('S'));
        frames.append(frame);
    }
    return frames;
}

QList<int> ids(const QList<QSharedPointer<FramePacket>> &frames)
{
    QList<int> result;
    for (const QSharedPointer<FramePacket> &frame : frames)
        result.append(int(frame->id()));
    return result;
}

QList<int> range(int first, int last)
{
    QList<int> result;
    for (int i = first; i <= last; ++i)
        result.append(i);
    return result;
}

QString plain(int count)
{
    return QString(count, QLatin1Char('p'));
}

} // namespace

// The hand-over records between the client's workers: the frame packet queue,
// and the picture records of the shared texture and the shared image buffer.
class tst_huxSharedFramePacket : public QObject
{
    Q_OBJECT
private slots:
    void appendPrunes_data();
    void appendPrunes();
    void takeBatch_data();
    void takeBatch();
    void freshPictureRecords();
};

void tst_huxSharedFramePacket::appendPrunes_data()
{
    QTest::addColumn<QString>("pattern"); // the last packet is the one appended
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("lost"); // by the overflow pass
    QTest::addColumn<bool>("overflow");

    QTest::newRow("plain packets are queued as they come")
        << plain(5) << range(0, 4) << 0 << 0 << false;
    QTest::newRow("200 plain packets are not pruned")
        << plain(200) << range(0, 199) << 0 << 0 << false;
    QTest::newRow("intra frame drops the 150 before it")
        << plain(150) + "i" << QList<int> { 150 } << 150 << 0 << false;
    QTest::newRow("intra frame behind 12 plain ones")
        << plain(12) + "i" << QList<int> { 12 } << 12 << 0 << false;
    QTest::newRow("intra frame keeps the newest older start frame")
        << "pSpip" + QString("i") << QList<int> { 1, 5 } << 4 << 0 << false;
    QTest::newRow("201 plain packets: the overflow pass leaves 100")
        << plain(201) << range(101, 200) << 101 << 101 << true;
    QTest::newRow("overflow pass skips start frames")
        << "S" + plain(201) << QList<int> { 0 } + range(103, 201) << 102 << 102 << true;

    // 30 start frames among 250 packets: only the newest start frame and what follows it stay
    QString startFrames = plain(250);
    for (int i = 0; i < 30; ++i)
        startFrames[i * 8] = QLatin1Char('S');
    QTest::newRow("30 start frames among 250")
        << startFrames << range(232, 249) << 232 << 0 << false;
}

void tst_huxSharedFramePacket::appendPrunes()
{
    QFETCH(QString, pattern);
    QFETCH(QList<int>, kept);
    QFETCH(int, dropped);
    QFETCH(int, lost);
    QFETCH(bool, overflow);

    huxSharedFramePacket queue;
    const QList<QSharedPointer<FramePacket>> frames = framesFromPattern(pattern);
    for (int i = 0; i < frames.size() - 1; ++i)
        queue.packets.append(frames.at(i));

    const huxSharedFramePacket::AppendResult result = queue.append(frames.last());
    QCOMPARE(result.queuedBefore, frames.size() - 1);
    QCOMPARE(ids(queue.packets), kept);
    QCOMPARE(result.dropped, dropped);
    QCOMPARE(result.lost, lost);
    QCOMPARE(result.overflow, overflow);
}

void tst_huxSharedFramePacket::takeBatch_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<int>("left");

    QTest::newRow("25 queued") << 25 << range(0, 9) << 15;
    QTest::newRow("11 queued") << 11 << range(0, 9) << 1;
    QTest::newRow("10 queued") << 10 << range(0, 9) << 0;
    QTest::newRow("7 queued") << 7 << range(0, 6) << 0;
    QTest::newRow("empty") << 0 << QList<int>() << 0;
}

void tst_huxSharedFramePacket::takeBatch()
{
    QFETCH(int, queued);
    QFETCH(QList<int>, taken);
    QFETCH(int, left);

    huxSharedFramePacket queue;
    queue.packets = framesFromPattern(plain(queued));
    QCOMPARE(ids(queue.takeBatch()), taken);
    QCOMPARE(queue.packets.size(), left);
    if (left > 0)
        QCOMPARE(int(queue.packets.first()->id()), taken.size());
}

void tst_huxSharedFramePacket::freshPictureRecords()
{
    const huxSharedClientTexture texture;
    QCOMPARE(texture.texture, GLuint(0));
    QCOMPARE(texture.textureSize, QSize(-1, -1));
    QCOMPARE(texture.windowSize, QSize(-1, -1));
    QVERIFY(!texture.shareContext);
    QVERIFY(!texture.surface);

    const huxSharedImageBuffer buffer;
    QVERIFY(buffer.pixels.isEmpty());
    QCOMPARE(buffer.imageSize, QSize(-1, -1));
    QCOMPARE(buffer.windowSize, QSize(-1, -1));
}

QTEST_APPLESS_MAIN(tst_huxSharedFramePacket)
#include "tst_huxSharedFramePacket.moc"
