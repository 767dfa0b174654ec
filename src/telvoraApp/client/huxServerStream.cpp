#include "huxServerStream.h"

#include "huxStandardMessages.h"

#include "HeaderPacket.h"
#include "telvoraAppLogging.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

huxServerStream::huxServerStream(QObject *owner, const QString &streamName)
    : m_owner(owner)
    , m_streamName(streamName)
{ }

void huxServerStream::setStreamVersion(int streamVersion)
{
    m_streamVersion = streamVersion;
}

void huxServerStream::setAdmissionSecret(const QByteArray &secret)
{
    m_admissionSecret = secret;
}

int huxServerStream::streamVersion() const
{
    return m_streamVersion;
}

bool huxServerStream::isConnected() const
{
    return m_isConnected;
}

void huxServerStream::setTlsPeerCheck(const huxTlsPeerCheck &check)
{
    m_peerCheck = check;
}

int huxServerStream::errorCodeFor(huxServerConnector::Result result)
{
    switch (result) {
    case huxServerConnector::Failed:
        return huxStandardMessages::ServerConnectionError;
    case huxServerConnector::CertificateRefused:
        return huxStandardMessages::ServerCertificateError;
    case huxServerConnector::Connected:
    case huxServerConnector::Interrupted:
        break;
    }
    return huxStandardMessages::NoError;
}

huxServerConnector::Result huxServerStream::open(const QString &host, int port,
                                                 const HeaderPacket &header,
                                                 std::function<void()> readOne,
                                                 std::function<void()> onDisconnected)
{
    m_socket = m_peerCheck.isEncrypted() ? new QSslSocket(m_owner) : new QTcpSocket(m_owner);
    huxServerConnector connector(m_socket, m_streamName);
    connector.setTlsPeerCheck(m_peerCheck);
    HeaderPacket presented(header);
    presented.setAdmissionSecret(m_admissionSecret);
    const huxServerConnector::Result result =
        connector.open(host, port, presented, m_streamVersion);
    m_certificateRefusal = connector.certificateRefusal();
    if (result != huxServerConnector::Connected)
        return result;
    m_isConnected = true;

    // Only from here on does a disconnection mean the server went: before,
    // the connector drops its own failed tries, such as a socket TCP joined
    // to itself.
    QObject::connect(m_socket, &QTcpSocket::disconnected, m_owner, onDisconnected);
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        QTimer::singleShot(0, m_owner, std::move(onDisconnected));

    m_readTimer = new QTimer(m_owner);
    m_readTimer->setSingleShot(true);
    m_readTimer->setInterval(0);
    QObject::connect(m_readTimer, &QTimer::timeout, m_owner, readOne);
    QObject::connect(m_socket, &QTcpSocket::readyRead, m_owner, std::move(readOne));
    if (m_socket->bytesAvailable() > 0)
        m_readTimer->start();
    return result;
}

std::unique_ptr<IPacket> huxServerStream::takePacket()
{
    if (!m_isConnected || m_socket->atEnd())
        return nullptr;

    bool readAgain = false;
    std::unique_ptr<IPacket> packet(IPacket::takePacket(m_socket, m_streamVersion, &readAgain));
    if (readAgain)
        m_readTimer->start();
    return packet;
}

void huxServerStream::write(const IPacket &packet)
{
    if (!m_isConnected) {
        qCWarning(lcTelvoraApp) << "Socket not initialized";
        return;
    }
    if (!packet.writePacket(m_socket, m_streamVersion))
        qCWarning(lcTelvoraApp) << "can't write:" << m_socket->errorString();
    m_socket->flush();
}
