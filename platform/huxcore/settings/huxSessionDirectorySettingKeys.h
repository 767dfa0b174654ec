#pragma once

#include "huxSettings.h"

// The broker's session directory, in a header of its own: only the broker
// reads these.
namespace huxSettings {
namespace Telvora {
// The session directory the broker keeps its sessions in: "sqlite" (a file
// of this host's, the default) or "postgresql" (shared by the brokers of a
// site). For PostgreSQL: the hosts as libpq takes them ("db1,db2"), the
// port, the database, the user, a file holding the password (readable by its
// owner only), libpq's sslmode (empty: verify-full when a host is on the
// network, prefer when all are on this machine) and CA file.
HUXCORE_EXPORT extern const Setting sessionDirectoryEngine;
HUXCORE_EXPORT extern const Setting sessionDirectoryHosts;
HUXCORE_EXPORT extern const Setting sessionDirectoryPort;
HUXCORE_EXPORT extern const Setting sessionDirectoryDatabase;
HUXCORE_EXPORT extern const Setting sessionDirectoryUser;
HUXCORE_EXPORT extern const Setting sessionDirectoryPasswordFile;
HUXCORE_EXPORT extern const Setting sessionDirectorySslMode;
HUXCORE_EXPORT extern const Setting sessionDirectorySslRootCertificate;
// seconds: a connection attempt to each host (2 at least, libpq's shortest),
// and each statement (1 to 600)
HUXCORE_EXPORT extern const Setting sessionDirectoryConnectTimeout;
HUXCORE_EXPORT extern const Setting sessionDirectoryStatementTimeout;
// this broker's name in a shared directory; empty: the host's name
HUXCORE_EXPORT extern const Setting brokerName;
// the address other hosts reach this host's session servers at (required
// with a shared directory)
HUXCORE_EXPORT extern const Setting sessionServerAddress;
// allows a loopback sessionServerAddress: every broker of the site on one
// machine (tests, a demo)
HUXCORE_EXPORT extern const Setting sessionServerAddressMayBeLoopback;
} // namespace Telvora
} // namespace huxSettings
