#pragma once

#include "huxcore_export.h"

#include <QHostAddress>
#include <QMetaType>

class QDebug;

/*!
 * A resolved TCP end point: an address and a port. A node without an address
 * is null; connecting to it is meaningless.
 */
class HUXCORE_EXPORT huxTcpNode
{
public:
    huxTcpNode() = default;
    huxTcpNode(const QHostAddress &address, quint16 port);

    bool isNull() const { return m_address.isNull(); }
    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

    // "address:port", with brackets around an IPv6 address
    QString toString() const;

    bool operator==(const huxTcpNode &other) const;
    bool operator!=(const huxTcpNode &other) const { return !(*this == other); }

private:
    QHostAddress m_address;
    quint16 m_port = 0;
};

HUXCORE_EXPORT QDebug operator<<(QDebug debug, const huxTcpNode &node);

Q_DECLARE_METATYPE(huxTcpNode)
