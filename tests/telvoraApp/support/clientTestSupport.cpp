#include "clientTestSupport.h"

#include "HeaderPacket.h"

#include <QBuffer>
#include <QTcpSocket>

int signalLog::count(const QString &name) const
{
    return arguments(name).size();
}

QList<QVariantList> signalLog::arguments(const QString &name) const
{
    QList<QVariantList> result;
    for (const auto &entry : m_entries) {
        if (entry.first == name)
            result.append(entry.second);
    }
    return result;
}

scriptedServer::scriptedServer(int streamVersion, QObject *parent)
    : QObject(parent)
    , m_streamVersion(streamVersion)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &scriptedServer::accept);
}

bool scriptedServer::listen(quint16 port)
{
    return m_listener.listen(QHostAddress::LocalHost, port);
}

void scriptedServer::close()
{
    m_listener.close();
}

void scriptedServer::accept()
{
    while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
        socket->setParent(this);
        m_received.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { m_received[socket] += socket->readAll(); });
    }
}

QTcpSocket *scriptedServer::connection(IPacket::e_StreamType type) const
{
    for (auto it = m_received.cbegin(); it != m_received.cend(); ++it) {
        const QList<IPacketSharedPointer> packets = parse(it.value(), m_streamVersion);
        if (!packets.isEmpty() && packets.first()->type() == IPacket::HeaderPacketType
            && static_cast<const HeaderPacket &>(*packets.first()).streamType() == type)
            return it.key();
    }
    return nullptr;
}

QByteArray scriptedServer::bytes(IPacket::e_StreamType type) const
{
    QTcpSocket *socket = connection(type);
    return socket ? m_received.value(socket) : QByteArray();
}

QList<IPacketSharedPointer> scriptedServer::packets(IPacket::e_StreamType type) const
{
    return parse(bytes(type), m_streamVersion);
}

bool scriptedServer::send(IPacket::e_StreamType type, const QList<const IPacket *> &packets)
{
    QTcpSocket *socket = connection(type);
    if (!socket)
        return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    for (const IPacket *packet : packets) {
        if (!packet->writePacket(&buffer, m_streamVersion))
            return false;
    }
    return socket->write(buffer.data()) == buffer.data().size() && socket->flush();
}

QList<IPacketSharedPointer> scriptedServer::parse(const QByteArray &bytes, int streamVersion)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QList<IPacketSharedPointer> packets;
    while (IPacket *packet = IPacket::createPacket(&buffer, streamVersion))
        packets.append(IPacketSharedPointer(packet));
    return packets;
}
