#include "huxLdapTlsProbe.h"

#include "huxLdapIoDeadline.h"

#include <QByteArray>

namespace huxLdapTlsProbe {

namespace {

struct Session
{
    ~Session()
    {
        if (ld)
            ::ldap_unbind_ext(ld, nullptr, nullptr);
    }
    LDAP *ld = nullptr;
};

QByteArray uriOf(LDAP *ld)
{
    char *uri = nullptr;
    if (::ldap_get_option(ld, LDAP_OPT_URI, &uri) != LDAP_OPT_SUCCESS || !uri)
        return QByteArray();
    const QByteArray result(uri);
    ::ldap_memfree(uri);
    return result;
}

bool set(LDAP *ld, int option, const void *value)
{
    return ::ldap_set_option(ld, option, value) == LDAP_OPT_SUCCESS;
}

} // namespace

bool handshakeCompletesUnchecked(LDAP *failed, Kind kind, const timeval *limit)
{
    const QByteArray uri = uriOf(failed);
    int tlsMode = LDAP_OPT_X_TLS_NEVER;
    if (uri.isEmpty() || ::ldap_get_option(failed, LDAP_OPT_X_TLS, &tlsMode) != LDAP_OPT_SUCCESS)
        return false;

    Session probe;
    if (::ldap_initialize(&probe.ld, uri.constData()) != LDAP_SUCCESS || !probe.ld)
        return false;
    const int version = LDAP_VERSION3;
    const int never = LDAP_OPT_X_TLS_NEVER;
    const int newClientContext = 0;
    if (!set(probe.ld, LDAP_OPT_PROTOCOL_VERSION, &version)
        || !set(probe.ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) || !huxLdapIoDeadline::install(probe.ld)
        || !set(probe.ld, LDAP_OPT_X_TLS, &tlsMode)
        || !set(probe.ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &never)
        || !set(probe.ld, LDAP_OPT_X_TLS_NEWCTX, &newClientContext))
        return false;
    if (limit
        && (!set(probe.ld, LDAP_OPT_NETWORK_TIMEOUT, limit)
            || !set(probe.ld, LDAP_OPT_TIMEOUT, limit)))
        return false;

    const huxLdapIoDeadline::CallDeadline deadline(limit);
    if (::ldap_connect(probe.ld) != LDAP_SUCCESS)
        return false;
    return kind == Kind::FromTheStart
        || ::ldap_start_tls_s(probe.ld, nullptr, nullptr) == LDAP_SUCCESS;
}

} // namespace huxLdapTlsProbe
