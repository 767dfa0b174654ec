#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QHostAddress>
#include <QString>

/*!
 * Where a broker client comes from, as the broker's limits per address count
 * it.
 */
namespace huxPeerSource {

//! A dual-stack listener reports IPv4 peers as ::ffff:a.b.c.d; this gives
//! them as a.b.c.d, and every other address as it is.
TELVORACORE_TEST_EXPORT QHostAddress withoutIpv4Mapping(const QHostAddress &address);

//! The source a limit per address counts, as text for keys and logs: an IPv4
//! address itself ("192.0.2.7"), an IPv6 address by its /64 network
//! ("2001:db8:1:2::/64"), since one host or site is given a whole /64 and
//! could otherwise come from a new address for every attempt.
TELVORACORE_TEST_EXPORT QString of(const QHostAddress &address);

} // namespace huxPeerSource
