// Tells why the TLS handshake of a session failed. libldap reports a refused
// certificate the way it reports a server that cannot be reached or speaks no
// TLS (a server down or a connect error, with a TLS library's message that
// may say nothing, "(unknown error code)"). The probe asks the server again
// with a session of its own to the same URL and TLS of the same kind (from
// the first byte, or after StartTLS) that checks no certificate and no host
// name: when that handshake completes, the checks were what refused the
// server. The probe sends no credentials and closes its session at once.
#pragma once

#include <ldap.h>

namespace huxLdapTlsProbe {

enum class Kind {
    FromTheStart, // ldaps://, or TLS switched on before the connect
    StartTls,
};

// Whether the handshake with the failed session's server completes when its
// certificate is not checked; limit bounds the connect, the StartTLS answer
// and the handshake together (none: no bound).
bool handshakeCompletesUnchecked(LDAP *failed, Kind kind, const timeval *limit);

} // namespace huxLdapTlsProbe
