#include "huxTcpHelper.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>

class tst_huxTcpHelper : public QObject
{
    Q_OBJECT

private slots:
    void ipAddressFromHost_data();
    void ipAddressFromHost();
    void flushDeviceWithReadingPeer();
    void flushDeviceWithStalledPeer();
    void flushNullDevice();

private:
    void connectPair(QTcpServer &server, QTcpSocket &writer, QTcpSocket *&reader);
};

void tst_huxTcpHelper::ipAddressFromHost_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");

    QTest::newRow("IPv6 before IPv4")
        << QStringList { "2001:db8::1", "192.0.2.7", "192.0.2.8" } << "192.0.2.7";
    QTest::newRow("IPv6 only") << QStringList { "::1" } << "";
    QTest::newRow("nothing found") << QStringList() << "";
}

void tst_huxTcpHelper::ipAddressFromHost()
{
    QFETCH(QStringList, addresses);

    QList<QHostAddress> hostAddresses;
    for (const QString &address : qAsConst(addresses))
        hostAddresses << QHostAddress(address);
    QHostInfo info;
    info.setAddresses(hostAddresses);
    QTEST(huxTcpHelper::ipAddressFromHost(info), "expected");
}

void tst_huxTcpHelper::connectPair(QTcpServer &server, QTcpSocket &writer, QTcpSocket *&reader)
{
    QVERIFY(server.listen(QHostAddress::LocalHost));
    writer.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(writer.waitForConnected(5000));
    QVERIFY(server.waitForNewConnection(5000));
    reader = server.nextPendingConnection();
    QVERIFY(reader);
}

void tst_huxTcpHelper::flushDeviceWithReadingPeer()
{
    QTcpServer server;
    QTcpSocket writer;
    QTcpSocket *reader = nullptr;
    connectPair(server, writer, reader);

    // the reader empties the connection from another thread
    const QByteArray payload(8 * 1024 * 1024, 'x');
    QThread drain;
    reader->setParent(nullptr);
    reader->moveToThread(&drain);
    std::atomic<qint64> received { 0 };
    connect(
        reader, &QTcpSocket::readyRead, reader,
        [reader, &received] { received += reader->readAll().size(); }, Qt::DirectConnection);
    drain.start();

    writer.write(payload);
    QVERIFY(huxTcpHelper::flushDevice(&writer, 10000));
    QCOMPARE(writer.bytesToWrite(), 0);

    QTRY_VERIFY(received >= payload.size());
    QMetaObject::invokeMethod(reader, &QObject::deleteLater);
    drain.quit();
    drain.wait();
}

void tst_huxTcpHelper::flushDeviceWithStalledPeer()
{
    QTcpServer server;
    QTcpSocket writer;
    QTcpSocket *reader = nullptr;
    connectPair(server, writer, reader);
    // a small receive window, and a peer that never reads
    reader->setReadBufferSize(1);
    writer.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);

    writer.write(QByteArray(64 * 1024 * 1024, 'x'));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!huxTcpHelper::flushDevice(&writer, 300));
    QVERIFY(timer.elapsed() >= 290);
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(writer.bytesToWrite() > 0);
}

void tst_huxTcpHelper::flushNullDevice()
{
    QTest::ignoreMessage(QtWarningMsg, "Cannot flush a null device");
    QVERIFY(!huxTcpHelper::flushDevice(nullptr, 10));
}

QTEST_GUILESS_MAIN(tst_huxTcpHelper)
#include "tst_huxTcpHelper.moc"
