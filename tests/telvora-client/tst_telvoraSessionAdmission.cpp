// Who may take part in a session, end to end: the telvora-broker program
// starts the demo session server for a real telvora-client, and peers that
// speak the stream protocol try to watch and drive that session without the
// broker having sent them, or with a secret another viewer already used. The
// peers speak TLS and trust the session server as a client does: what they
// lack is the secret, not the encryption.
// Runs under Xvfb; xdotool drives the client, the session server's log tells
// what its window did.

#include "FramePacket.h"
#include "KeyboardPacket.h"
#include "MousePacket.h"
#include "PingPacket.h"
#include "brokerRun.h"
#include "clientSession.h"
#include "huxAdmissionSecret.h"
#include "huxClientOfBroker.h"
#include "serverTestSupport.h"
#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

// what the demo window logs for each thing done in it
const QRegularExpression DemoAction(QStringLiteral("Demo action: "));

// The keys of text and a click at position, as a peer would send them.
bool typeAndClick(StreamTestClient &input, const QString &text, const QPoint &position)
{
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        if (!input.send(KeyboardPacket(&press)) || !input.send(KeyboardPacket(&release)))
            return false;
    }
    QMouseEvent press(QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    return input.send(MousePacket(&press)) && input.send(MousePacket(&release));
}

int demoActionCount(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    return QString::fromUtf8(log.readAll()).count(DemoAction);
}

} // namespace

class tst_telvoraSessionAdmission : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void peerWithoutSecretSeesAndDrivesNothing_data();
    void peerWithoutSecretSeesAndDrivesNothing();
    void secretUsedByAnotherViewerAdmitsNobodyElse();
    void clientStillDrivesItsSession();

private:
    // The session server's port, as the broker logged it.
    quint16 sessionPort();
    // A viewer the broker lets in by its short id: the secret of its reply.
    QByteArray joinThroughTheBroker();

    QTemporaryDir m_pictures;
    brokerRun m_broker;
    std::unique_ptr<clientSession> m_session;
    QPoint m_openStudy;
};

void tst_telvoraSessionAdmission::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    m_session = std::make_unique<clientSession>(demoSession::size);
    QVERIFY(m_session->home().isValid());
    QVERIFY2(m_broker.startForSnapshots(m_pictures.filePath(QStringLiteral("served.png")), 2),
             qPrintable(m_broker.output()));
    QVERIFY2(m_session->start(m_broker,
                              { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("--decoder"), QStringLiteral("image") },
                              demoSession::startMs),
             qPrintable(m_session->error()));

    const QString snapshot = m_pictures.filePath(QStringLiteral("served.png"));
    QVERIFY(requestServedSnapshot(snapshot));
    m_openStudy = servedControl(snapshot, QStringLiteral("Open study"));
    QVERIFY(!m_openStudy.isNull());
    QVERIFY(sessionPort() > 0);
}

void tst_telvoraSessionAdmission::cleanupTestCase()
{
    m_session.reset();
}

quint16 tst_telvoraSessionAdmission::sessionPort()
{
    const QRegularExpressionMatch session =
        QRegularExpression(QStringLiteral("New session \\S+ \\d{8} of \\S+ on port (\\d+)"))
            .match(m_broker.output());
    return session.hasMatch() ? quint16(session.captured(1).toUInt()) : 0;
}

QByteArray tst_telvoraSessionAdmission::joinThroughTheBroker()
{
    huxClientOfBroker broker;
    broker.setBrokerAddress(QStringLiteral("127.0.0.1"), m_broker.port());
    broker.setTlsPeerCheck(m_broker.peerCheck());
    broker.setClientDetails(QStringLiteral("telvora-server-desktop"), demoSession::size);
    broker.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                m_session->sessionId());
    QSignalSpy finished(&broker, &huxClientOfBroker::brokerNegotiationFinished);
    broker.initiateNegotiation();
    if (!finished.wait(30000) || finished.constFirst().constFirst().toInt() != 0)
        return QByteArray();
    return broker.admissionSecret();
}

void tst_telvoraSessionAdmission::peerWithoutSecretSeesAndDrivesNothing_data()
{
    QTest::addColumn<QByteArray>("secret");
    QTest::newRow("no secret") << QByteArray();
    QTest::newRow("a secret of its own") << huxAdmissionSecret::generate();
}

// A peer that reaches the session's port without the broker gets no picture,
// and what it types and clicks never reaches the served window.
void tst_telvoraSessionAdmission::peerWithoutSecretSeesAndDrivesNothing()
{
    QFETCH(QByteArray, secret);
    const int actionsBefore = demoActionCount(m_broker.serverLogPath());

    const QUuid peer = QUuid::createUuid();
    StreamTestClient video(sessionPort(), peer, IPacket::VideoStreamType);
    video.setTlsPeerCheck(m_broker.peerCheck());
    StreamTestClient input(sessionPort(), peer, IPacket::InputStreamType);
    input.setTlsPeerCheck(m_broker.peerCheck());
    video.setAdmissionSecret(secret);
    input.setAdmissionSecret(secret);
    QVERIFY(video.open());
    QVERIFY(input.open());
    // the input follows its header at once, before the server could answer it
    // (a write after the server closed the connection fails, which changes nothing)
    typeAndClick(input, QStringLiteral("Greta"), m_openStudy);

    QVERIFY(video.waitForServerClose(10000));
    QVERIFY(input.waitForServerClose(10000));
    QCOMPARE(video.socket().bytesAvailable(), qint64(0));
    QCOMPARE(input.socket().bytesAvailable(), qint64(0));
    // both connections are gone: nothing of them can reach the window later
    QCOMPARE(demoActionCount(m_broker.serverLogPath()), actionsBefore);
}

// The secret of a viewer the broker let in admits that viewer's two
// connections only: a peer that learnt it gets nothing.
void tst_telvoraSessionAdmission::secretUsedByAnotherViewerAdmitsNobodyElse()
{
    const QByteArray secret = joinThroughTheBroker();
    QVERIFY(huxAdmissionSecret::isWellFormed(secret));
    const int actionsBefore = demoActionCount(m_broker.serverLogPath());

    const QUuid viewer = QUuid::createUuid();
    StreamTestClient viewerVideo(sessionPort(), viewer, IPacket::VideoStreamType);
    viewerVideo.setTlsPeerCheck(m_broker.peerCheck());
    StreamTestClient viewerInput(sessionPort(), viewer, IPacket::InputStreamType);
    viewerInput.setTlsPeerCheck(m_broker.peerCheck());
    viewerVideo.setAdmissionSecret(secret);
    viewerInput.setAdmissionSecret(secret);
    QVERIFY(viewerVideo.open());
    QVERIFY(viewerInput.open());
    // the viewer is served: a picture or the server's ping comes
    const std::unique_ptr<IPacket> served = viewerVideo.nextPacket(20000);
    QVERIFY(served);
    QVERIFY(served->type() == IPacket::FramePacketType || served->type() == IPacket::PingPacketType);

    const QUuid thief = QUuid::createUuid();
    StreamTestClient thiefVideo(sessionPort(), thief, IPacket::VideoStreamType);
    thiefVideo.setTlsPeerCheck(m_broker.peerCheck());
    StreamTestClient thiefInput(sessionPort(), thief, IPacket::InputStreamType);
    thiefInput.setTlsPeerCheck(m_broker.peerCheck());
    thiefVideo.setAdmissionSecret(secret);
    thiefInput.setAdmissionSecret(secret);
    QVERIFY(thiefVideo.open());
    QVERIFY(thiefInput.open());
    typeAndClick(thiefInput, QStringLiteral("Greta"), m_openStudy);
    QVERIFY(thiefVideo.waitForServerClose(10000));
    QVERIFY(thiefInput.waitForServerClose(10000));
    QCOMPARE(thiefVideo.socket().bytesAvailable(), qint64(0));
    QCOMPARE(demoActionCount(m_broker.serverLogPath()), actionsBefore);

    // nor does the viewer's own secret let its connections in a second time
    StreamTestClient again(sessionPort(), viewer, IPacket::VideoStreamType);
    again.setTlsPeerCheck(m_broker.peerCheck());
    again.setAdmissionSecret(secret);
    QVERIFY(again.open());
    QVERIFY(again.waitForServerClose(10000));
    QCOMPARE(again.socket().bytesAvailable(), qint64(0));
}

// Control: the client the broker sent drives its session as before.
void tst_telvoraSessionAdmission::clientStillDrivesItsSession()
{
    const int actionsBefore = demoActionCount(m_broker.serverLogPath());
    QVERIFY(clickAt(m_session->window(), m_openStudy));
    QVERIFY(waitForFileLine(
                m_broker.serverLogPath(),
                QRegularExpression(QStringLiteral("Demo action: Open study: Sample\\^Anna")), 15000)
                .hasMatch());
    QCOMPARE(demoActionCount(m_broker.serverLogPath()), actionsBefore + 1);
    QVERIFY(!QString::fromUtf8([this] {
                 QFile log(m_broker.serverLogPath());
                 return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
             }())
                 .contains(QLatin1String("Greta")));
}

QTEST_GUILESS_MAIN(tst_telvoraSessionAdmission)
#include "tst_telvoraSessionAdmission.moc"
