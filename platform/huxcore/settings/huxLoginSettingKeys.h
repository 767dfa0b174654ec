#pragma once

#include "huxSettings.h"

// The broker's login, in a header of its own: only the broker reads these.
namespace huxSettings {
namespace Telvora {
// Who may start and join sessions: "none" (anyone who reaches the broker; a
// broker that listens on another address than loopback refuses to start so)
// or "directory" (a user name and password, checked against an LDAP
// directory, of a member of one of loginDirectoryGroups).
HUXCORE_EXPORT extern const Setting login;
// The directory: its server (a host name or address), its port (0: 636 with
// ldaps, 389 with StartTLS), whether it is reached over ldaps, the base DN and
// the DN under which users are found (empty: the base DN), the DN the broker
// binds as to find a user (a service account, or a template holding "$login";
// empty: uid attribute=login,user base DN), a file holding that account's
// password (readable by its owner only), the attribute holding the login, a
// further filter body for the user search, and the groups (common names)
// whose members may start and join sessions.
HUXCORE_EXPORT extern const Setting loginDirectoryServer;
HUXCORE_EXPORT extern const Setting loginDirectoryPort;
HUXCORE_EXPORT extern const Setting loginDirectorySsl;
HUXCORE_EXPORT extern const Setting loginDirectoryBaseDn;
HUXCORE_EXPORT extern const Setting loginDirectoryUserBaseDn;
HUXCORE_EXPORT extern const Setting loginDirectoryBindUserDn;
HUXCORE_EXPORT extern const Setting loginDirectoryBindPasswordFile;
HUXCORE_EXPORT extern const Setting loginDirectoryUidAttribute;
HUXCORE_EXPORT extern const Setting loginDirectoryAdditionalFilter;
HUXCORE_EXPORT extern const Setting loginDirectoryGroups;
// How the directory is reached: loginDirectorySsl true is ldaps, false
// StartTLS; the CA file (PEM) its certificate must come from (empty: the
// system's trusted CAs); LDAP without TLS only when loginDirectoryAllowPlain
// is on (then also when a server refuses StartTLS).
HUXCORE_EXPORT extern const Setting loginDirectoryCaCertificate;
HUXCORE_EXPORT extern const Setting loginDirectoryAllowPlain;
} // namespace Telvora
} // namespace huxSettings
