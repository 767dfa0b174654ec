#include "huxListenAddress.h"

QHostAddress huxListenAddress::fromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    QHostAddress address;
    if (!address.setAddress(trimmed))
        return QHostAddress();
    // Qt binds "::" to IPv6 alone; a site that writes it means every address
    if (address == QHostAddress(QHostAddress::AnyIPv6))
        return QHostAddress(QHostAddress::Any);
    return address;
}
