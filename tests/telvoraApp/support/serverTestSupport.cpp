#include "serverTestSupport.h"

#include "HeaderPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "huxAdmissionSecret.h"
#include "huxRemoteWindowServer.h"
#include "tlsTestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

QByteArray testSecretFor(const QUuid &clientUuid)
{
    return QCryptographicHash::hash(clientUuid.toRfc4122(), QCryptographicHash::Sha256);
}

void admitTestClient(huxRemoteWindowServer &server, const QUuid &clientUuid)
{
    server.admitClient(testSecretFor(clientUuid));
}

StreamTestClient::StreamTestClient(quint16 port, const QUuid &clientUuid,
                                   IPacket::e_StreamType streamType)
    : m_port(port)
    , m_uuid(clientUuid)
    , m_streamType(streamType)
    , m_admissionSecret(testSecretFor(clientUuid))
{ }

bool StreamTestClient::open(int timeoutMs)
{
    HeaderPacket header;
    header.setStreamVersion(IPacket::NewestStreamVersion);
    header.setStreamType(m_streamType);
    header.setClientUuid(m_uuid);
    header.setAdmissionSecret(m_admissionSecret);
    return connectToServer(timeoutMs) && send(header);
}

bool StreamTestClient::connectToServer(int timeoutMs)
{
    if (m_peerCheck.isEncrypted())
        return tlsTest::connectEncrypted(&m_socket, QStringLiteral("127.0.0.1"), m_port,
                                         m_peerCheck, timeoutMs);
    m_socket.connectToHost(QHostAddress::LocalHost, m_port);
    return m_socket.waitForConnected(timeoutMs);
}

QStringList testServerTlsArguments()
{
    return { QStringLiteral("--tls-certificate"), tlsTest::serverCertificatePath(),
             QStringLiteral("--tls-key"), tlsTest::serverKeyPath() };
}

huxTlsPeerCheck testServerCheck()
{
    return tlsTest::pinnedTo(tlsTest::serverIdentity());
}

QByteArray admittedHeader(const QUuid &clientUuid, IPacket::e_StreamType streamType,
                          const QByteArray &admissionSecret)
{
    HeaderPacket header;
    header.setStreamVersion(IPacket::NewestStreamVersion);
    header.setStreamType(streamType);
    header.setClientUuid(clientUuid);
    header.setAdmissionSecret(admissionSecret);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    if (!header.writePacket(&bytes, IPacket::NewestStreamVersion))
        qWarning() << "Cannot write a header packet";
    return bytes.data();
}

bool writeAdmissionFile(const QString &path, const QList<QByteArray> &secrets)
{
    QByteArray lines;
    for (const QByteArray &secret : secrets)
        lines += huxAdmissionSecret::toText(secret).toLatin1() + '\n';
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(lines) != lines.size()) {
        qWarning() << "Cannot write the admission file" << path << file.errorString();
        return false;
    }
    return true;
}

bool StreamTestClient::openWithRawHeader(const QByteArray &bytes)
{
    if (!connectToServer(5000))
        return false;
    const bool written = m_socket.write(bytes) == bytes.size();
    m_socket.flush();
    return written;
}

bool StreamTestClient::send(const IPacket &packet)
{
    const bool written = packet.writePacket(&m_socket, IPacket::NewestStreamVersion);
    m_socket.flush();
    return written;
}

bool StreamTestClient::awaitPaired(huxRemoteWindowServer &server)
{
    const QString probe = m_uuid.toString();
    QSignalSpy studies(&server, &huxRemoteWindowServer::studyOpenRequested);
    StudyPacket study;
    study.setStudyInstanceUID(probe.toUtf8());
    if (!send(study))
        return false;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        for (const QList<QVariant> &arguments : qAsConst(studies)) {
            if (arguments.value(0).toString() == probe)
                return true;
        }
        QTest::qWait(5);
    }
    return false;
}

std::unique_ptr<IPacket> StreamTestClient::nextPacket(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (IPacket *packet = IPacket::createPacket(&m_socket, IPacket::NewestStreamVersion))
            return std::unique_ptr<IPacket>(packet);
        if (deadline.hasExpired())
            return nullptr;
        QTest::qWait(5);
    }
}

int nextQuitReason(StreamTestClient &client)
{
    const std::unique_ptr<IPacket> packet = client.nextPacket();
    if (!packet || packet->type() != IPacket::QuitPacketType)
        return -1;
    return static_cast<QuitPacket *>(packet.get())->quitReason();
}

QTimer *activeTimerWithInterval(const QObject &owner, int intervalMs)
{
    const QList<QTimer *> timers = owner.findChildren<QTimer *>();
    for (QTimer *timer : timers) {
        if (timer->isActive() && timer->interval() == intervalMs)
            return timer;
    }
    return nullptr;
}

bool StreamTestClient::waitForServerClose(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() != QAbstractSocket::UnconnectedState) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

void StreamTestClient::close()
{
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(1000);
}

InputRecorder::InputRecorder(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
}

bool InputRecorder::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        mouseEvents.append({ event->type(), mouse->localPos(), mouse->screenPos(), mouse->button(),
                             mouse->buttons() });
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        touchEvents.append({ event->type(), touch->touchPointStates(), touch->touchPoints() });
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

ServedTestWindow::ServedTestWindow()
{
    setWindowTitle(QStringLiteral("Served test window"));
    setGeometry(100, 50, 640, 480);

    recorder = new InputRecorder(this);
    recorder->setGeometry(40, 40, 200, 150);

    textField = new QLineEdit(this);
    textField->setGeometry(40, 400, 200, 30);

    button = new QPushButton(QStringLiteral("Open"), this);
    button->setGeometry(400, 300, 120, 40);

    scrollArea = new QScrollArea(this);
    scrollArea->setGeometry(300, 40, 250, 200);
    auto *notes = new QWidget;
    auto *layout = new QVBoxLayout(notes);
    for (int line = 0; line < 80; ++line)
        layout->addWidget(new QLabel(QStringLiteral("Note line %1").arg(line)));
    scrollArea->setWidget(notes);
}

const QUuid legacyFixtureUuid(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));

QByteArray legacyInputHeaderBytes()
{
    return QByteArray::fromHex("09" // header packet
                               "28000000" // total size 40
                               "0000000000000000" // timestamp
                               "01" // input stream
                               "0f1e2d3c4b5a69788796a5b4c3d2e1f0" // legacyFixtureUuid
                               "1e000000" // 30 fps
                               "00" // not fixed
                               "70170000" // 6000 kbit/s
                               "00"); // not fixed
}
