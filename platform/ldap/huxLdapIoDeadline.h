// A deadline for the socket reads and writes of one LDAP call. libldap bounds
// its own waits for an answer (LDAP_OPT_TIMEOUT, the search time limit) and
// the TCP connect (LDAP_OPT_NETWORK_TIMEOUT), but the TLS handshake of this
// libldap reads and writes with blocking calls that nothing bounds: a server
// that accepts and never answers holds the handshake for ever. Sessions set
// up with install() get an I/O layer under TLS on every connection they open;
// while a CallDeadline lives on the calling thread, that layer waits for the
// socket at most until its deadline and then fails the read or write with
// ETIMEDOUT, which ends the handshake (or any other transfer) as a failure.
#pragma once

#include <ldap.h>

#include <QDeadlineTimer>

namespace huxLdapIoDeadline {

// Puts the layer on every connection the session opens from now on.
bool install(LDAP *ld);

// The deadline of the call in progress on this thread; none for no limit.
// Calls nest: the inner one's deadline applies until it ends.
class CallDeadline
{
public:
    explicit CallDeadline(const timeval *limit);
    ~CallDeadline();

    CallDeadline(const CallDeadline &) = delete;
    CallDeadline &operator=(const CallDeadline &) = delete;

private:
    QDeadlineTimer m_previous;
};

} // namespace huxLdapIoDeadline
