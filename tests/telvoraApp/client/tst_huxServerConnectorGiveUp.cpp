#include "HeaderPacket.h"
#include "huxServerConnector.h"
#include "huxTvrInputSender.h"
#include "testPorts.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace testSupport;

namespace {

QAtomicInt failedTries;
QtMessageHandler previousHandler = nullptr;

void countFailedTries(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("Input socket connect failed")))
        failedTries.fetchAndAddRelaxed(1);
    previousHandler(type, context, text);
}

} // namespace

/*!
 * The input sender gives up on a server that refuses every connection after
 * 30 s of tries 5 s apart. Waits on the real time-outs.
 */
class tst_huxServerConnectorGiveUp : public QObject
{
    Q_OBJECT
private slots:
    void givesUpAfterThirtySeconds();
    void ownPortIsNoServer();
};

void tst_huxServerConnectorGiveUp::givesUpAfterThirtySeconds()
{
    const quint16 port = unusedPort();
    QVERIFY(port != 0);

    huxTvrInputSender sender;
    sender.setServer(QStringLiteral("127.0.0.1"), port);
    QSignalSpy failed(&sender, &huxTvrInputSender::connectionFailed);
    QSignalSpy established(&sender, &huxTvrInputSender::connectionEstablished);

    previousHandler = qInstallMessageHandler(countFailedTries);
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^Failed to connect to host \"127.0.0.1\" "
                                          "on port %1 \"Connection refused\"$")
                               .arg(port)));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!sender.initialize());
    const qint64 elapsed = clock.elapsed();
    qInstallMessageHandler(previousHandler);

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toInt(), 70);
    QCOMPARE(established.count(), 0);
    QVERIFY2(elapsed >= 30000 && elapsed < 36000, qPrintable(QString::number(elapsed)));
    QCOMPARE(failedTries.loadRelaxed(), 6);
}

// Nobody listens on the port, and a try goes out from that very port: TCP
// joins the socket to itself, which must count as refused, not as the server.
void tst_huxServerConnectorGiveUp::ownPortIsNoServer()
{
    const quint16 port = unusedPort();
    QVERIFY(port != 0);
    QTcpSocket socket;
    QVERIFY(socket.bind(QHostAddress::LocalHost, port));
    huxServerConnector connector(&socket, QStringLiteral("Input"));
    HeaderPacket header;
    header.setStreamType(IPacket::InputStreamType);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Failed to connect to host")));
    QCOMPARE(
        connector.open(QStringLiteral("127.0.0.1"), port, header, IPacket::latestStreamVersion()),
        huxServerConnector::Failed);
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);

    // the check itself, on a socket that TCP joined to itself (on another
    // port: the first one waits out its closed connection)
    const quint16 ownPort = unusedPort();
    QVERIFY(ownPort != 0);
    QTcpSocket joined;
    QVERIFY(joined.bind(QHostAddress::LocalHost, ownPort));
    joined.connectToHost(QHostAddress::LocalHost, ownPort);
    QVERIFY(joined.waitForConnected(5000));
    QVERIFY(huxServerConnector::isConnectedToItself(joined));
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(other.waitForConnected(5000));
    QVERIFY(!huxServerConnector::isConnectedToItself(other));
}

QTEST_GUILESS_MAIN(tst_huxServerConnectorGiveUp)
#include "tst_huxServerConnectorGiveUp.moc"
