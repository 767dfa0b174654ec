#include "huxTcpNode.h"

#include <QDebug>

huxTcpNode::huxTcpNode(const QHostAddress &address, quint16 port)
    : m_address(address)
    , m_port(port)
{ }

QString huxTcpNode::toString() const
{
    if (m_address.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(m_address.toString()).arg(m_port);
    return QStringLiteral("%1:%2").arg(m_address.toString()).arg(m_port);
}

bool huxTcpNode::operator==(const huxTcpNode &other) const
{
    return m_port == other.m_port && m_address == other.m_address;
}

QDebug operator<<(QDebug debug, const huxTcpNode &node)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "huxTcpNode("
                              << (node.isNull() ? QStringLiteral("null") : node.toString()) << ')';
    return debug;
}
