#pragma once

#include "telvoraCore_export.h"

#include <QHostAddress>
#include <QString>

/*!
 * The address the broker and its session servers listen on, as the setting
 * listenAddress and the session server's "--listen-address" give it: an IPv4
 * or IPv6 address in its usual text form. "0.0.0.0" stands for every IPv4
 * address of the host, "::" for every address, IPv6 and IPv4. Host names
 * are not taken: a name look-up has no deadline, and a name may stand for
 * several addresses.
 */
class TELVORACORE_EXPORT huxListenAddress
{
public:
    //! The address to listen on; null when the text (without surrounding
    //! blanks) is no address.
    static QHostAddress fromText(const QString &text);

private:
    huxListenAddress() = delete;
};
