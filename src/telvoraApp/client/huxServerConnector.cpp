#include "huxServerConnector.h"

#include "HeaderPacket.h"
#include "huxLogText.h"
#include "telvoraAppLogging.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

// how often a wait looks whether its thread was asked to stop
constexpr int InterruptionPollMs = 20;

bool stopRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

bool huxServerConnector::isConnectedToItself(const QAbstractSocket &socket)
{
    return socket.state() == QAbstractSocket::ConnectedState
        && socket.localPort() == socket.peerPort() && socket.localAddress() == socket.peerAddress();
}

huxServerConnector::huxServerConnector(QTcpSocket *socket, const QString &streamName)
    : m_socket(socket)
    , m_streamName(streamName)
{ }

void huxServerConnector::setTlsPeerCheck(const huxTlsPeerCheck &check)
{
    m_peerCheck = check;
}

bool huxServerConnector::isServerTrusted(const QString &host)
{
    auto *ssl = qobject_cast<QSslSocket *>(m_socket);
    QString refusal;
    if (ssl && m_peerCheck.accepts(*ssl, &refusal))
        return true;
    if (!ssl)
        refusal = QStringLiteral("The connection is not encrypted");
    m_certificateRefusal = refusal;
    qCWarning(lcTelvoraApp).noquote() << "Not talking to the session server at"
                                      << huxLogText::quoted(host) << ':' << refusal;
    m_socket->abort();
    return false;
}

huxServerConnector::Result huxServerConnector::connectToServer(const QString &host, int port)
{
    auto *ssl = m_peerCheck.isEncrypted() ? qobject_cast<QSslSocket *>(m_socket) : nullptr;
    if (ssl)
        ssl->setSslConfiguration(m_peerCheck.clientConfiguration());
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    do {
        // a socket bound to a local address keeps it for its connection
        if (m_socket->state() != QAbstractSocket::UnconnectedState
            && m_socket->state() != QAbstractSocket::BoundState)
            m_socket->abort();
        if (ssl)
            ssl->connectToHostEncrypted(host, quint16(port), host, QIODevice::ReadWrite,
                                        QAbstractSocket::AnyIPProtocol);
        else
            m_socket->connectToHost(host, quint16(port), QIODevice::ReadWrite,
                                    QAbstractSocket::AnyIPProtocol);
        const WaitEnd end = wait(TryTimeoutMs, true);
        if (end == Stopped) {
            stopped = true;
            break;
        }
        if (m_socket->state() == QAbstractSocket::ConnectedState && !isConnectedToItself(*m_socket)
            && (!ssl || ssl->isEncrypted()))
            return !m_peerCheck.isEncrypted() || isServerTrusted(host) ? Connected
                                                                       : CertificateRefused;
        if (ssl && (m_socket->error() == QAbstractSocket::SslHandshakeFailedError
                    || !ssl->sslHandshakeErrors().isEmpty())) {
            // another try would meet the same certificate
            const QString why = ssl->sslHandshakeErrors().isEmpty()
                ? m_socket->errorString()
                : huxTlsPeerCheck::describeHandshakeErrors(ssl->sslHandshakeErrors());
            m_certificateRefusal = why;
            qCWarning(lcTelvoraApp).noquote() << "Not talking to the session server at"
                                              << huxLogText::quoted(host) << ':' << why;
            m_socket->abort();
            return CertificateRefused;
        }

        QAbstractSocket::SocketError error = m_socket->error();
        m_lastErrorString = m_socket->errorString();
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            // Nobody listens on the port, and the try's own local port
            // happened to be that port: TCP joined the socket to itself.
            m_socket->abort();
            error = QAbstractSocket::ConnectionRefusedError;
            m_lastErrorString = QStringLiteral("Connected to itself: nobody listens on the port");
        }
        if (end == TimedOut) {
            m_socket->abort();
            error = QAbstractSocket::SocketTimeoutError;
            m_lastErrorString = QStringLiteral("Socket operation timed out");
        }
        qCDebug(lcTelvoraApp).noquote() << m_streamName + QStringLiteral(" socket connect failed")
                                        << error << huxLogText::quoted(m_lastErrorString);
        // a try that timed out has waited long enough already
        if (error != QAbstractSocket::SocketTimeoutError && wait(RetryPauseMs, false) == Stopped) {
            stopped = true;
            break;
        }
    } while (clock.elapsed() < GiveUpAfterMs);

    if (stopped) {
        m_socket->abort();
        qCDebug(lcTelvoraApp).noquote() << m_streamName + QStringLiteral(" socket connect stopped");
        return Interrupted;
    }
    // the host is the broker's word
    qCWarning(lcTelvoraApp).noquote() << "Failed to connect to host" << huxLogText::quoted(host)
                                      << "on port" << port << huxLogText::quoted(m_lastErrorString);
    return Failed;
}

huxServerConnector::Result huxServerConnector::open(const QString &host, int port,
                                                    const HeaderPacket &header, int streamVersion)
{
    const Result connected = connectToServer(host, port);
    if (connected != Connected)
        return connected;
    qCDebug(lcTelvoraApp).noquote() << m_streamName + QStringLiteral(" socket connected");
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return sendHeader(header, streamVersion) ? Connected : Failed;
}

bool huxServerConnector::sendHeader(const HeaderPacket &header, int streamVersion)
{
    const bool written = header.writePacket(m_socket, streamVersion);
    m_socket->flush();
    if (!written)
        qCWarning(lcTelvoraApp) << "Failed to send header packet";
    return written;
}

huxServerConnector::WaitEnd huxServerConnector::wait(int msecs, bool untilSocketSettles)
{
    if (stopRequested())
        return Stopped;

    QEventLoop loop;
    if (untilSocketSettles) {
        const auto settle = [&loop] {
            loop.exit(SocketSettled);
        };
        // over TLS the connection is made once it is encrypted
        if (auto *ssl = qobject_cast<QSslSocket *>(m_socket); ssl && m_peerCheck.isEncrypted())
            QObject::connect(ssl, &QSslSocket::encrypted, &loop, settle);
        else
            QObject::connect(m_socket, &QAbstractSocket::connected, &loop, settle);
        QObject::connect(m_socket, &QAbstractSocket::errorOccurred, &loop, settle);
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    // a coarse timer may end a pause early and squeeze in one try too many
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(TimedOut); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (stopRequested())
            loop.exit(Stopped);
    });
    deadline.start(msecs);
    poll.start(InterruptionPollMs);

    // QThread::quit() ends this loop too (with 0, or -1 when it came first)
    const int end = loop.exec();
    return end == SocketSettled || end == TimedOut ? WaitEnd(end) : Stopped;
}
