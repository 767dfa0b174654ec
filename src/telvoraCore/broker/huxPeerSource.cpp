#include "huxPeerSource.h"

namespace {

constexpr int ipv6SourcePrefixLength = 64;

} // namespace

namespace huxPeerSource {

QHostAddress withoutIpv4Mapping(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : address;
}

QString of(const QHostAddress &address)
{
    const QHostAddress plain = withoutIpv4Mapping(address);
    if (plain.protocol() != QAbstractSocket::IPv6Protocol)
        return plain.toString();
    Q_IPV6ADDR bytes = plain.toIPv6Address();
    for (int i = ipv6SourcePrefixLength / 8; i < 16; ++i)
        bytes[i] = 0;
    return QStringLiteral("%1/%2").arg(QHostAddress(bytes).toString()).arg(ipv6SourcePrefixLength);
}

} // namespace huxPeerSource
