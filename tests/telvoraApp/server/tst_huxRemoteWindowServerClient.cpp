#include "HeaderPacket.h"
#include "huxRemoteWindowServer.h"
#include "huxRemoteWindowServerClient.h"
#include "huxSettingsManager.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

Q_DECLARE_METATYPE(QVector<float>)

// The rate rules of a server client as tables, driven through its slots
// directly (the ones its workers and the server drive over queued connections).
class tst_huxRemoteWindowServerClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pingAdjustsFrameRate_data();
    void pingAdjustsFrameRate();
    void pingRequestsKeyFrame();
    void bandwidthTimerFollowsUtilization_data();
    void bandwidthTimerFollowsUtilization();
    void backlogLowersBandwidth_data();
    void backlogLowersBandwidth();
    void interactionPauseFreezesBandwidth_data();
    void interactionPauseFreezesBandwidth();
    void settersKeepRatesWithinMaxima();
    void videoWishesAreBounded_data();
    void videoWishesAreBounded();
    void masterResizesServedWindow_data();
    void masterResizesServedWindow();

private:
    template<typename... Args>
    static void call(huxRemoteWindowServerClient *client, const char *slot, Args... args)
    {
        QVERIFY(QMetaObject::invokeMethod(
            client, slot, Qt::DirectConnection,
            QArgument<Args>(QMetaType::typeName(qMetaTypeId<Args>()), args)...));
    }

    QWidget *m_topLevel = nullptr;
    QWidget *m_servedWindow = nullptr;
    huxRemoteWindowServer *m_server = nullptr;
    huxRemoteWindowServerClient *m_client = nullptr;
};

void tst_huxRemoteWindowServerClient::initTestCase()
{
    QVERIFY(huxSettingsManager::instance()->setValue(
        huxSettings::Telvora::clientConnectTimeoutMillisec, 0));
}

void tst_huxRemoteWindowServerClient::init()
{
    m_topLevel = new QWidget;
    m_topLevel->resize(640, 480);
    m_servedWindow = new QWidget(m_topLevel);
    m_server = new huxRemoteWindowServer;
    m_server->setWidget(m_servedWindow, nullptr);
    m_client = new huxRemoteWindowServerClient(m_server, QUuid::createUuid());
}

void tst_huxRemoteWindowServerClient::cleanup()
{
    delete m_client;
    delete m_server;
    delete m_topLevel;
}

void tst_huxRemoteWindowServerClient::pingAdjustsFrameRate_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("maxFrameRate");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<float>("frameCount");
    QTest::addColumn<float>("decodeTime");
    QTest::addColumn<int>("expected");

    QTest::newRow("backlog lowers by 4") << 30 << 30 << false << 2.0f << 0.0f << 26;
    QTest::newRow("fast decoding at the maximum") << 30 << 30 << false << 0.0f << 20.0f << 30;
    QTest::newRow("fast decoding raises by 2") << 20 << 30 << false << 0.0f << 20.0f << 22;
    QTest::newRow("decoding above 0.8 of the period") << 20 << 30 << false << 0.0f << 40.0f << 20;
    QTest::newRow("no decode time") << 30 << 30 << false << 0.0f << 0.0f << 30;
    QTest::newRow("5 is the floor") << 7 << 30 << false << 1.0f << 0.0f << 5;
    QTest::newRow("5 wins over a smaller maximum") << 4 << 3 << false << 0.0f << 0.0f << 5;
    QTest::newRow("fixed frame rate") << 30 << 30 << true << 2.0f << 0.0f << 30;
}

void tst_huxRemoteWindowServerClient::pingAdjustsFrameRate()
{
    QFETCH(int, frameRate);
    QFETCH(int, maxFrameRate);
    QFETCH(bool, fixed);
    QFETCH(float, frameCount);
    QFETCH(float, decodeTime);
    QFETCH(int, expected);

    m_client->setMaxFrameRate(maxFrameRate);
    m_client->setFrameRate(frameRate);
    m_client->setIsFixedFrameRate(fixed);
    QSignalSpy rateUpdates(m_client, &huxRemoteWindowServerClient::updateFrameRate);
    QSignalSpy latencies(m_client, &huxRemoteWindowServerClient::latencyUpdated);

    const qlonglong sentAt = QDateTime::currentMSecsSinceEpoch() - 40;
    call(m_client, "onPingPacketReceived", sentAt, frameCount, decodeTime);

    QCOMPARE(m_client->frameRate(), expected);
    QCOMPARE(rateUpdates.count(), expected != frameRate ? 1 : 0);
    if (!rateUpdates.isEmpty())
        QCOMPARE(rateUpdates.first().first().toInt(), expected);
    QCOMPARE(latencies.count(), fixed ? 0 : 1);
    if (!fixed) {
        const float latency = latencies.first().first().toFloat();
        QVERIFY2(latency >= 40 && latency < 1040, qPrintable(QString::number(latency)));
    }
}

void tst_huxRemoteWindowServerClient::pingRequestsKeyFrame()
{
    QSignalSpy keyFrames(m_client, &huxRemoteWindowServerClient::keyframeRequested);
    QSignalSpy rateUpdates(m_client, &huxRemoteWindowServerClient::updateFrameRate);
    QSignalSpy latencies(m_client, &huxRemoteWindowServerClient::latencyUpdated);

    call(m_client, "onPingPacketReceived", qlonglong(0), -1.0f, 0.0f);

    QCOMPARE(keyFrames.count(), 1);
    QCOMPARE(keyFrames.first().first().toInt(), -1);
    QCOMPARE(rateUpdates.count(), 0);
    QCOMPARE(latencies.count(), 0);
    QCOMPARE(m_client->frameRate(), 30);
}

void tst_huxRemoteWindowServerClient::bandwidthTimerFollowsUtilization_data()
{
    QTest::addColumn<int>("bandwidth");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QVector<float>>("utilizations");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("expectedMax");

    QTest::newRow("use above 0.8 raises by 100")
        << 6000 << false << QVector<float> { 5000 } << 6100 << 6100;
    QTest::newRow("use at 0.8 keeps") << 6000 << false << QVector<float> { 4800 } << 6000 << 6000;
    // 0.6667 x 3000 + 0.3333 x 6000 = 3999.9
    QTest::newRow("smoothed use above 0.8 x 4999")
        << 4999 << false << QVector<float> { 3000, 6000 } << 5099 << 6000;
    QTest::newRow("smoothed use below 0.8 x 5000")
        << 5000 << false << QVector<float> { 3000, 6000 } << 5000 << 6000;
    QTest::newRow("fixed bandwidth") << 6000 << true << QVector<float> { 5000 } << 6000 << 6000;
}

void tst_huxRemoteWindowServerClient::bandwidthTimerFollowsUtilization()
{
    QFETCH(int, bandwidth);
    QFETCH(bool, fixed);
    QFETCH(QVector<float>, utilizations);
    QFETCH(int, expected);
    QFETCH(int, expectedMax);

    m_client->setBandwidth(bandwidth);
    m_client->setIsFixedBandwidth(fixed);
    QSignalSpy updates(m_client, &huxRemoteWindowServerClient::updateBandwidth);
    for (float utilization : qAsConst(utilizations))
        call(m_client, "setBandwidthUtilization", utilization);
    call(m_client, "onBandwidthTimer");

    QCOMPARE(m_client->bandwidth(), expected);
    QCOMPARE(m_client->maxBandwidth(), expectedMax);
    QCOMPARE(updates.count(), expected != bandwidth ? 1 : 0);
    if (!updates.isEmpty())
        QCOMPARE(updates.first().first().toInt(), expected);
}

void tst_huxRemoteWindowServerClient::backlogLowersBandwidth_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<float>("estimate");
    QTest::addColumn<int>("expected");

    // at 6000 kbit/s, maximum 6000
    QTest::newRow("0.9 of the estimate") << false << 2000.0f << 1800;
    QTest::newRow("within 100 of the bandwidth") << false << 6600.0f << 6000;
    QTest::newRow("at least 100") << false << 80.0f << 100;
    QTest::newRow("at most 50000") << false << 80000.0f << 50000;
    QTest::newRow("fixed bandwidth") << true << 2000.0f << 6000;
}

void tst_huxRemoteWindowServerClient::backlogLowersBandwidth()
{
    QFETCH(bool, fixed);
    QFETCH(float, estimate);
    QFETCH(int, expected);

    m_client->setIsFixedBandwidth(fixed);
    QSignalSpy updates(m_client, &huxRemoteWindowServerClient::updateBandwidth);
    auto *timer = m_client->findChild<QTimer *>();
    QVERIFY(timer && !timer->isActive());

    call(m_client, "onVideoSendBufferOverflow", estimate);

    QCOMPARE(m_client->bandwidth(), expected);
    QCOMPARE(m_client->maxBandwidth(), 6000);
    QCOMPARE(updates.count(), expected != 6000 ? 1 : 0);
    // the next increase waits a full period
    QCOMPARE(timer->isActive(), !fixed);
}

void tst_huxRemoteWindowServerClient::interactionPauseFreezesBandwidth_data()
{
    QTest::addColumn<int>("bandwidth");
    QTest::addColumn<bool>("fixedByHeader");
    QTest::addColumn<int>("expectedKeyFrameBandwidth"); // 0: no request

    QTest::newRow("far below the maximum") << 1800 << false << 6000;
    QTest::newRow("near the maximum") << 5000 << false << 0;
    QTest::newRow("fixed by the header") << 1800 << true << 6000;
}

void tst_huxRemoteWindowServerClient::interactionPauseFreezesBandwidth()
{
    QFETCH(int, bandwidth);
    QFETCH(bool, fixedByHeader);
    QFETCH(int, expectedKeyFrameBandwidth);

    m_client->setMaxBandwidth(6000);
    m_client->setBandwidth(bandwidth);
    m_client->setIsFixedBandwidth(fixedByHeader);
    QSignalSpy keyFrames(m_client, &huxRemoteWindowServerClient::keyframeRequested);

    call(m_client, "onInteractionStopped");
    QCOMPARE(keyFrames.count(), expectedKeyFrameBandwidth ? 1 : 0);
    if (!keyFrames.isEmpty())
        QCOMPARE(keyFrames.first().first().toInt(), expectedKeyFrameBandwidth);

    // nobody interacts: neither rule moves the bandwidth
    call(m_client, "onVideoSendBufferOverflow", 1000.0f);
    call(m_client, "setBandwidthUtilization", 50000.0f);
    call(m_client, "onBandwidthTimer");
    QCOMPARE(m_client->bandwidth(), bandwidth);

    call(m_client, "onInteractionResumed");
    QCOMPARE(m_client->isFixedBandwidth(), fixedByHeader);
    call(m_client, "onVideoSendBufferOverflow", 1000.0f);
    QCOMPARE(m_client->bandwidth(), fixedByHeader ? bandwidth : 900);
}

void tst_huxRemoteWindowServerClient::settersKeepRatesWithinMaxima()
{
    m_client->setMaxFrameRate(20);
    QCOMPARE(m_client->frameRate(), 20);
    m_client->setBandwidth(8000);
    QCOMPARE(m_client->maxBandwidth(), 8000);
    m_client->setMaxBandwidth(3000);
    QCOMPARE(m_client->bandwidth(), 3000);
}

void tst_huxRemoteWindowServerClient::videoWishesAreBounded_data()
{
    QTest::addColumn<int>("wish");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("bandwidthWish");
    QTest::addColumn<int>("expectedBandwidth");

    QTest::newRow("within range") << 25 << 25 << 4000 << 4000;
    QTest::newRow("zero") << 0 << 1 << 4000 << 4000;
    QTest::newRow("negative") << -5 << 1 << 4000 << 4000;
    QTest::newRow("absurdly high") << 100000 << 120 << 4000 << 4000;
    QTest::newRow("bandwidth at the bounds") << 25 << 25 << 50 << 50;
    QTest::newRow("bandwidth zero") << 25 << 25 << 0 << 50;
    QTest::newRow("bandwidth negative") << 25 << 25 << -300 << 50;
    QTest::newRow("bandwidth absurdly high") << 25 << 25 << 2000000000 << 20000;
}

void tst_huxRemoteWindowServerClient::videoWishesAreBounded()
{
    QFETCH(int, wish);
    QFETCH(int, expected);
    QFETCH(int, bandwidthWish);
    QFETCH(int, expectedBandwidth);

    HeaderPacket header;
    header.setStreamType(IPacket::VideoStreamType);
    header.setMaxFrameRate(wish);
    header.setIsFixedFrameRate(true);
    header.setInitialBandwidth(bandwidthWish);
    if (wish != expected)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Frame-rate wish .* out of range"));
    if (bandwidthWish != expectedBandwidth)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Bandwidth wish .* out of range"));

    m_client->applyVideoWishes(header);

    QCOMPARE(m_client->frameRate(), expected);
    QCOMPARE(m_client->maxFrameRate(), expected);
    QVERIFY(m_client->isFixedFrameRate());
    QCOMPARE(m_client->bandwidth(), expectedBandwidth);
    QCOMPARE(m_client->maxBandwidth(), expectedBandwidth);
    QVERIFY(!m_client->isFixedBandwidth());
}

void tst_huxRemoteWindowServerClient::masterResizesServedWindow_data()
{
    QTest::addColumn<bool>("master");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("largestClientSize");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("master") << true << QSize(1024, 768) << QSize() << QSize(1024, 768);
    QTest::newRow("not the master") << false << QSize(1024, 768) << QSize() << QSize(640, 480);
    QTest::newRow("invalid size") << true << QSize(-1, -1) << QSize() << QSize(640, 480);
    QTest::newRow("beyond the largest client size")
        << true << QSize(65535, 65535) << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("one side beyond")
        << true << QSize(1000, 500) << QSize(800, 600) << QSize(800, 500);
}

void tst_huxRemoteWindowServerClient::masterResizesServedWindow()
{
    QFETCH(bool, master);
    QFETCH(QSize, requested);
    QFETCH(QSize, largestClientSize);
    QFETCH(QSize, expected);

    m_server->setMaxClientSize(largestClientSize);
    m_client->setIsMasterClient(master);
    if (master && !requested.isValid())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Bad window size"));
    else if (master && expected != requested)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("beyond the largest client size"));

    call(m_client, "onWindowPacketReceived", requested);

    // the window's top-level widget is the one resized
    QCOMPARE(m_topLevel->size(), expected);
}

QTEST_MAIN(tst_huxRemoteWindowServerClient)
#include "tst_huxRemoteWindowServerClient.moc"
