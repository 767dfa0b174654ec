#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpHelper.h"
#include "huxTcpNode.h"
#include "huxTcpSocket.h"
#include "huxTlsFingerprint.h"
#include "huxTlsIdentity.h"
#include "huxTlsPeerCheck.h"
#include "huxTlsServerSocket.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr int WaitMs = 20000;

// A server whose connections speak TLS with one identity.
class tlsServer : public QTcpServer
{
public:
    explicit tlsServer(const huxTlsIdentity &identity)
        : m_identity(identity)
    { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (QTcpSocket *socket = huxTlsServerSocket::adopt(descriptor, m_identity, this))
            addPendingConnection(socket);
    }

private:
    huxTlsIdentity m_identity;
};

huxTcpNode loopbackNode(const QTcpServer &server)
{
    return huxTcpNode(QHostAddress::LocalHost, server.serverPort());
}

} // namespace

/*!
 * TLS between the suite's own ends: the server side of huxTlsServerSocket,
 * the command transport's client side and the client's checks of its peer.
 */
class tst_huxTlsConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void checksThePeer_data();
    void checksThePeer();
    void commandsCrossEncrypted();
    void unsentBytesCountWhatWaitsEncrypted();
    void acceptedConnectionsSendWithoutDelay_data();
    void acceptedConnectionsSendWithoutDelay();

private:
    QTemporaryDir m_dir;
    huxTlsIdentity m_broker;
    huxTlsIdentity m_impostor;
    huxTlsIdentity identity(const QString &name);
};

huxTlsIdentity tst_huxTlsConnection::identity(const QString &name)
{
    QString error;
    const QString certificate = m_dir.filePath(name + ".crt");
    const QString key = m_dir.filePath(name + ".key");
    if (!huxTlsIdentity::createSelfSigned(certificate, key, QStringLiteral("localhost"), {},
                                          &error))
        qWarning() << error;
    return huxTlsIdentity::fromFiles(certificate, key, &error);
}

void tst_huxTlsConnection::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    m_broker = identity(QStringLiteral("broker"));
    m_impostor = identity(QStringLiteral("impostor"));
    QVERIFY(!m_broker.isNull() && !m_impostor.isNull());
}

void tst_huxTlsConnection::checksThePeer_data()
{
    QTest::addColumn<bool>("impostorServes");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("pinned, the right certificate") << false << "pinned" << "localhost" << true;
    QTest::newRow("pinned, another certificate") << true << "pinned" << "localhost" << false;
    QTest::newRow("the CA, its certificate and name") << false << "authority" << "localhost" << true;
    QTest::newRow("the CA, another name") << false << "authority" << "elsewhere" << false;
    QTest::newRow("the CA, another certificate") << true << "authority" << "localhost" << false;
    QTest::newRow("the system's CAs, a self-signed one") << false << "system" << "localhost" << false;
}

void tst_huxTlsConnection::checksThePeer()
{
    QFETCH(bool, impostorServes);
    QFETCH(QString, mode);
    QFETCH(QString, peerName);
    QFETCH(bool, trusted);

    tlsServer server(impostorServes ? m_impostor : m_broker);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    huxTlsPeerCheck check;
    if (mode == QLatin1String("pinned"))
        check = huxTlsPeerCheck::pinned(m_broker.fingerprint());
    else if (mode == QLatin1String("authority"))
        check = huxTlsPeerCheck::authority({ m_broker.certificate() });

    huxTcpSocket client;
    QSignalSpy connected(&client, &huxTcpSocket::socketConnected);
    QSignalSpy failed(&client, &huxTcpSocket::socketError);
    client.connectToHostEncrypted(loopbackNode(server), peerName, check.clientConfiguration());
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() + failed.count() > 0, WaitMs);

    QString refusal;
    const bool accepted = !connected.isEmpty() && check.accepts(*client.sslSocket(), &refusal);
    QCOMPARE(accepted, trusted);
    if (trusted)
        return;
    if (mode == QLatin1String("pinned")) {
        // the user learns both fingerprints
        QVERIFY2(refusal.contains(huxTlsFingerprint::toText(m_broker.fingerprint())),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(huxTlsFingerprint::toText(m_impostor.fingerprint())),
                 qPrintable(refusal));
    } else {
        // the handshake itself failed, and says why
        QVERIFY(!client.sslErrors().isEmpty());
        QVERIFY(huxTlsPeerCheck::describeHandshakeErrors(client.sslErrors())
                    .startsWith(QStringLiteral("The server's certificate is not trusted")));
    }
}

void tst_huxTlsConnection::commandsCrossEncrypted()
{
    tlsServer server(m_broker);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    huxTcpSocket client;
    QSignalSpy connected(&client, &huxTcpSocket::socketConnected);
    client.connectToHostEncrypted(loopbackNode(server), QStringLiteral("localhost"),
                                  huxTlsPeerCheck::pinned(m_broker.fingerprint())
                                      .clientConfiguration());
    // the server's half of the handshake runs in this thread too: no blocking wait
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WaitMs);
    QVERIFY(client.sslSocket()->isEncrypted());
    QCOMPARE(client.sslSocket()->sessionProtocol(), QSsl::TlsV1_3);

    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), WaitMs);
    huxTcpSocket peer;
    QSignalSpy received(&peer, &huxTcpSocket::commandReceived);
    peer.setSocket(server.nextPendingConnection());

    const huxTcpCommandClientToBrokerHandshake handshake(
        QStringLiteral("telvora-server-desktop"), QSize(1280, 720),
        { { QStringLiteral("patient-id"), QStringLiteral("P-0042") } });
    QVERIFY(client.writeCommand(handshake, true));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, WaitMs);
    const huxTcpCommandClientToBrokerHandshake arrived(
        received.first().first().value<huxTcpCommand>());
    QCOMPARE(arrived.options().value(QStringLiteral("patient-id")).toString(),
             QStringLiteral("P-0042"));
}

void tst_huxTlsConnection::unsentBytesCountWhatWaitsEncrypted()
{
    // A peer that reads nothing: what the sender wrote waits, encrypted, in
    // its socket, where a plain byte count does not see it.
    tlsServer server(m_broker);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QSslSocket sender;
    sender.setSslConfiguration(
        huxTlsPeerCheck::pinned(m_broker.fingerprint()).clientConfiguration());
    sender.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort(),
                                  QStringLiteral("localhost"));
    QTRY_VERIFY_WITH_TIMEOUT(sender.isEncrypted(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), WaitMs);
    QTcpSocket *idle = server.nextPendingConnection();
    idle->setReadBufferSize(1); // takes (almost) nothing from the kernel

    // more than the kernel's buffers on both ends hold
    const QByteArray block(64 << 20, 'x');
    sender.write(block);
    sender.flush();
    QTRY_VERIFY_WITH_TIMEOUT(sender.bytesToWrite() == 0, WaitMs);
    QVERIFY(sender.encryptedBytesToWrite() > 0);
    QCOMPARE(huxTcpHelper::unsentBytes(&sender),
             sender.bytesToWrite() + sender.encryptedBytesToWrite());
    // so a flush with a deadline reports that the bytes did not leave
    QVERIFY(!huxTcpHelper::flushDevice(&sender, 200));
}

void tst_huxTlsConnection::acceptedConnectionsSendWithoutDelay_data()
{
    QTest::addColumn<bool>("overTls");
    QTest::newRow("TLS") << true;
    QTest::newRow("plain") << false;
}

void tst_huxTlsConnection::acceptedConnectionsSendWithoutDelay()
{
    // Over TLS the server's answer follows records of the TLS layer's own
    // (session tickets): with Nagle's algorithm on, the answer waited for the
    // client's delayed acknowledgement, and every broker join took 40 ms more.
    QFETCH(bool, overTls);
    tlsServer server(overTls ? m_broker : huxTlsIdentity());
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), WaitMs);
    QTcpSocket *accepted = server.nextPendingConnection();
    QCOMPARE(bool(qobject_cast<QSslSocket *>(accepted)), overTls);

    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    QCOMPARE(::getsockopt(int(accepted->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &noDelay,
                          &length),
             0);
    QVERIFY(noDelay != 0);
}

QTEST_GUILESS_MAIN(tst_huxTlsConnection)
#include "tst_huxTlsConnection.moc"
