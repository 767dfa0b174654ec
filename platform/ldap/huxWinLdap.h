// The Windows LDAP client calls the directory code makes, on OpenLDAP's
// libldap. Names, arguments and result codes are those the callers expect of
// the Windows API: wide-character strings, ULONG result codes (OpenLDAP's
// negative client codes become the Windows client codes 0x51 to 0x61), a
// per-thread last error. Calls whose Windows form is the same as OpenLDAP's
// (ldap_count_entries, ldap_first_entry, ldap_next_entry, ldap_msgfree,
// ber_free, ber_bvfree, ldap_count_values_len, ldap_value_free_len) are
// OpenLDAP's own. Controls are OpenLDAP's LDAPControl (the OID in UTF-8).
//
// Host names: "name" or "name:port" become ldap:// or ldaps:// URLs with the
// given port; a full URL ("ldapi://%2Frun%2Fslapd%2Fldapi") is used as it is.
// Referrals are never chased.
//
// Time limits: ldap_connect's timeout bounds the TCP connect and the TLS
// handshake; LDAP_OPT_TIMEOUT, set with an l_timeval as OpenLDAP's option is
// with a timeval, bounds each wait of ldap_bind_sW for its answer; the time
// limit of ldap_search_ext_sW bounds the search's wait. A step that runs out
// of time fails (ldap_connect with 0x51, the others with 0x55, timed out).
//
// The bind with the current credentials (LDAP_AUTH_NTLM with no name and no
// password) is SASL EXTERNAL on ldapi:// and SASL GSSAPI (the Kerberos ticket
// cache) elsewhere; it never falls back to an anonymous bind.
//
// Options: OpenLDAP's own (LDAP_OPT_X_TLS_REQUIRE_CERT, LDAP_OPT_X_TLS_NEWCTX
// ...) pass through as OpenLDAP takes them, except that text goes in and out
// as wide strings, as Windows' string options do: LDAP_OPT_X_TLS_CACERTFILE
// takes a PCWCHAR; LDAP_OPT_ERROR_STRING (OpenLDAP's
// LDAP_OPT_DIAGNOSTIC_MESSAGE, the same number) gives a PWCHAR, or none,
// released with ldap_memfreeW.
#pragma once

#include <ldap.h>

namespace huxWinLdap {

using ULONG = unsigned long;
using PWCHAR = wchar_t *;
using PCWCHAR = const wchar_t *;
using UCHAR = unsigned char;
using BOOLEAN = unsigned char;

struct l_timeval
{
    long tv_sec;
    long tv_usec;
};

// Windows option and method numbers that OpenLDAP does not define.
constexpr int LDAP_OPT_SSL = 0x0a;
constexpr ULONG LDAP_AUTH_NTLM = 0x1086;

// The CA file that stands for the system's store of trusted root
// certificates (Debian's ca-certificates bundle). libldap trusts no CA at all
// unless it is given one.
constexpr wchar_t SystemCaCertificateFile[] = L"/etc/ssl/certs/ca-certificates.crt";

// Windows client result codes for OpenLDAP's negative ones.
constexpr ULONG LDAP_WIN_LOCAL_ERROR = 0x52;
constexpr ULONG LDAP_WIN_PARAM_ERROR = 0x59;
constexpr ULONG LDAP_WIN_AUTH_METHOD_NOT_SUPPORTED = 0x07;
constexpr ULONG LDAP_WIN_CONTROL_NOT_FOUND = 0x5d;

ULONG toWindowsResultCode(int openLdapCode);

LDAP *ldap_initW(PCWCHAR hostName, ULONG portNumber);
LDAP *ldap_sslinitW(PCWCHAR hostName, ULONG portNumber, int secure);
ULONG LdapGetLastError();

ULONG ldap_set_optionW(LDAP *ld, int option, const void *invalue);
ULONG ldap_get_optionW(LDAP *ld, int option, void *outvalue);
ULONG ldap_connect(LDAP *ld, l_timeval *timeout);
ULONG ldap_bind_sW(LDAP *ld, PCWCHAR dn, PCWCHAR cred, ULONG method);
ULONG ldap_unbind(LDAP *ld);

// StartTLS on a connected session: the request, then the TLS handshake, with
// the certificate checks the session's options ask for; each wait bounded by
// LDAP_OPT_TIMEOUT. serverReturnValue, when given, receives the server's
// answer: not LDAP_SUCCESS when the server refused (the session then goes on
// without TLS), LDAP_SUCCESS when it agreed or never answered. result, when
// given, is set to none: the answer's message is not kept.
ULONG ldap_start_tls_sW(LDAP *ld, ULONG *serverReturnValue, LDAPMessage **result,
                        LDAPControl **serverControls, LDAPControl **clientControls);

ULONG ldap_search_ext_sW(LDAP *ld, PCWCHAR base, ULONG scope, PCWCHAR filter, PWCHAR attrs[],
                         ULONG attrsonly, LDAPControl **serverControls,
                         LDAPControl **clientControls, l_timeval *timeout, ULONG sizeLimit,
                         LDAPMessage **res);

// The outcome of a result message: its result code and, when asked for, the
// matched DN and error message (released with ldap_memfreeW) and the server
// controls (released with ldap_controls_freeW). Referrals are not read here:
// pass none. With freeIt the message is released as well.
ULONG ldap_parse_resultW(LDAP *ld, LDAPMessage *res, ULONG *returnCode, PWCHAR *matchedDn,
                         PWCHAR *errorMessage, PWCHAR **referrals, LDAPControl ***serverControls,
                         BOOLEAN freeIt);
ULONG ldap_controls_freeW(LDAPControl **controls);
ULONG ldap_control_freeW(LDAPControl *control);

// Paged results (RFC 2696): the request control for a page of pageSize
// entries after the cookie (none or empty for the first page), and the
// cookie of the next page from a result's server controls, released with
// ber_bvfree; empty after the last page. LDAP_CONTROL_NOT_FOUND (0x5d) when
// the server sent no paging answer.
ULONG ldap_create_page_controlW(LDAP *ld, ULONG pageSize, berval *cookie, UCHAR isCritical,
                                LDAPControl **control);
ULONG ldap_parse_page_controlW(LDAP *ld, LDAPControl **serverControls, ULONG *totalCount,
                               berval **cookie);

PWCHAR ldap_get_dnW(LDAP *ld, LDAPMessage *entry);
PWCHAR ldap_first_attributeW(LDAP *ld, LDAPMessage *entry, BerElement **ptr);
PWCHAR ldap_next_attributeW(LDAP *ld, LDAPMessage *entry, BerElement *ptr);
berval **ldap_get_values_lenW(LDAP *ld, LDAPMessage *entry, PCWCHAR attr);
void ldap_memfreeW(PWCHAR block);

} // namespace huxWinLdap
