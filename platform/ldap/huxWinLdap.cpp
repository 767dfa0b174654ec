#include "huxWinLdap.h"

#include "huxLdapIoDeadline.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sasl/sasl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace huxWinLdap {

namespace {

// OpenLDAP's client codes run from -1 (server down) to -17 (referral limit);
// the Windows API numbers the same conditions 0x51 to 0x61.
constexpr int FirstClientCode = -1;
constexpr int LastClientCode = -17;
constexpr ULONG WindowsClientCodeBase = 0x50;

thread_local ULONG lastError = LDAP_SUCCESS;

ULONG remember(int openLdapCode)
{
    lastError = toWindowsResultCode(openLdapCode);
    return lastError;
}

ULONG optionResult(int optionCode)
{
    lastError = optionCode == LDAP_OPT_SUCCESS ? ULONG(LDAP_SUCCESS) : LDAP_WIN_PARAM_ERROR;
    return lastError;
}

QByteArray toUtf8(PCWCHAR text)
{
    return text ? QString::fromWCharArray(text).toUtf8() : QByteArray();
}

// A copy of the UTF-8 text as a wide string the caller releases with
// ldap_memfreeW; none for no text.
PWCHAR toWideCopy(const char *utf8)
{
    if (!utf8)
        return nullptr;
    const QString text = QString::fromUtf8(utf8);
    auto *copy = static_cast<PWCHAR>(std::malloc(sizeof(wchar_t) * size_t(text.size() + 1)));
    if (!copy)
        return nullptr;
    const int length = text.toWCharArray(copy);
    copy[length] = L'\0';
    return copy;
}

QByteArray sessionUri(LDAP *ld)
{
    char *uri = nullptr;
    if (::ldap_get_option(ld, LDAP_OPT_URI, &uri) != LDAP_OPT_SUCCESS || !uri)
        return QByteArray();
    const QByteArray result(uri);
    ::ldap_memfree(uri);
    return result;
}

QByteArray sessionUrl(PCWCHAR hostName, ULONG portNumber, bool secure)
{
    const QString host = hostName ? QString::fromWCharArray(hostName).trimmed() : QString();
    if (host.contains(QLatin1String("://")))
        return host.toUtf8();
    QString authority = host;
    const int colons = host.count(QLatin1Char(':'));
    if (colons == 0)
        authority += QLatin1Char(':') + QString::number(portNumber);
    else if (colons > 1 && !host.startsWith(QLatin1Char('[')))
        authority = QLatin1Char('[') + host + QLatin1String("]:") + QString::number(portNumber);
    return (secure ? QByteArrayLiteral("ldaps://") : QByteArrayLiteral("ldap://"))
        + authority.toUtf8();
}

LDAP *openSession(PCWCHAR hostName, ULONG portNumber, bool secure)
{
    const QByteArray url = sessionUrl(hostName, portNumber, secure);
    LDAP *ld = nullptr;
    const int code = ::ldap_initialize(&ld, url.constData());
    if (code != LDAP_SUCCESS || !ld) {
        remember(code != LDAP_SUCCESS ? code : LDAP_LOCAL_ERROR);
        return nullptr;
    }
    ::ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    if (!huxLdapIoDeadline::install(ld)) {
        ::ldap_unbind_ext(ld, nullptr, nullptr);
        remember(LDAP_LOCAL_ERROR);
        return nullptr;
    }
    if (secure && !url.startsWith("ldaps://")) {
        const int hard = LDAP_OPT_X_TLS_HARD;
        ::ldap_set_option(ld, LDAP_OPT_X_TLS, &hard);
    }
    remember(LDAP_SUCCESS);
    return ld;
}

bool sessionIsSecure(LDAP *ld)
{
    if (sessionUri(ld).startsWith("ldaps://"))
        return true;
    int mode = LDAP_OPT_X_TLS_NEVER;
    return ::ldap_get_option(ld, LDAP_OPT_X_TLS, &mode) == LDAP_OPT_SUCCESS
        && mode == LDAP_OPT_X_TLS_HARD;
}

// SASL asks for the authorization identity and nothing else for EXTERNAL and
// GSSAPI: the default (none) is the identity the credentials prove.
int acceptDefaults(LDAP *, unsigned, void *, void *prompts)
{
    for (auto *prompt = static_cast<sasl_interact_t *>(prompts); prompt->id != SASL_CB_LIST_END;
         ++prompt) {
        prompt->result = prompt->defresult ? prompt->defresult : "";
        prompt->len = unsigned(std::strlen(static_cast<const char *>(prompt->result)));
    }
    return LDAP_SUCCESS;
}

timeval toTimeval(const l_timeval &pair)
{
    return { pair.tv_sec, pair.tv_usec };
}

// The session's bound on the wait for each answer (LDAP_OPT_TIMEOUT), if any.
bool answerTimeout(LDAP *ld, timeval *limit)
{
    timeval *set = nullptr;
    if (::ldap_get_option(ld, LDAP_OPT_TIMEOUT, &set) != LDAP_OPT_SUCCESS || !set)
        return false;
    *limit = *set;
    ::ldap_memfree(set);
    return true;
}

ULONG bindWithCurrentCredentials(LDAP *ld)
{
    const char *mechanism = sessionUri(ld).startsWith("ldapi://") ? "EXTERNAL" : "GSSAPI";
    return remember(::ldap_sasl_interactive_bind_s(ld, nullptr, mechanism, nullptr, nullptr,
                                                   LDAP_SASL_QUIET, acceptDefaults, nullptr));
}

} // namespace

ULONG toWindowsResultCode(int openLdapCode)
{
    if (openLdapCode >= 0)
        return ULONG(openLdapCode);
    if (openLdapCode <= FirstClientCode && openLdapCode >= LastClientCode)
        return WindowsClientCodeBase + ULONG(-openLdapCode);
    return LDAP_WIN_LOCAL_ERROR;
}

LDAP *ldap_initW(PCWCHAR hostName, ULONG portNumber)
{
    return openSession(hostName, portNumber, false);
}

LDAP *ldap_sslinitW(PCWCHAR hostName, ULONG portNumber, int secure)
{
    return openSession(hostName, portNumber, secure != 0);
}

ULONG LdapGetLastError()
{
    return lastError;
}

ULONG ldap_set_optionW(LDAP *ld, int option, const void *invalue)
{
    if (option == LDAP_OPT_X_TLS_CACERTFILE) {
        const QByteArray fileName = invalue
            ? QFile::encodeName(QString::fromWCharArray(static_cast<PCWCHAR>(invalue)))
            : QByteArray();
        return optionResult(
            ::ldap_set_option(ld, option, invalue ? fileName.constData() : nullptr));
    }
    if ((option == LDAP_OPT_TIMEOUT || option == LDAP_OPT_NETWORK_TIMEOUT) && invalue) {
        const timeval limit = toTimeval(*static_cast<const l_timeval *>(invalue));
        return optionResult(::ldap_set_option(ld, option, &limit));
    }
    if (option != LDAP_OPT_SSL)
        return optionResult(::ldap_set_option(ld, option, invalue));
    if (invalue) {
        const int hard = LDAP_OPT_X_TLS_HARD;
        return optionResult(::ldap_set_option(ld, LDAP_OPT_X_TLS, &hard));
    }
    // an ldaps:// session cannot be made plain
    if (sessionUri(ld).startsWith("ldaps://"))
        return optionResult(LDAP_OPT_ERROR);
    const int never = LDAP_OPT_X_TLS_NEVER;
    return optionResult(::ldap_set_option(ld, LDAP_OPT_X_TLS, &never));
}

ULONG ldap_get_optionW(LDAP *ld, int option, void *outvalue)
{
    if (option == LDAP_OPT_ERROR_STRING) {
        if (!outvalue)
            return optionResult(LDAP_OPT_ERROR);
        char *message = nullptr;
        const int code = ::ldap_get_option(ld, option, &message);
        *static_cast<PWCHAR *>(outvalue) = toWideCopy(message);
        ::ldap_memfree(message);
        return optionResult(code);
    }
    if (option != LDAP_OPT_SSL)
        return optionResult(::ldap_get_option(ld, option, outvalue));
    if (!ld || !outvalue)
        return optionResult(LDAP_OPT_ERROR);
    *static_cast<int *>(outvalue) = sessionIsSecure(ld) ? 1 : 0;
    return optionResult(LDAP_OPT_SUCCESS);
}

ULONG ldap_connect(LDAP *ld, l_timeval *timeout)
{
    if (!ld)
        return remember(LDAP_PARAM_ERROR);
    timeval limit {};
    if (timeout) {
        limit = toTimeval(*timeout);
        if (::ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &limit) != LDAP_OPT_SUCCESS)
            return optionResult(LDAP_OPT_ERROR);
    }
    // the TCP connect is bounded by the network timeout, the TLS handshake by this
    const huxLdapIoDeadline::CallDeadline deadline(timeout ? &limit : nullptr);
    return remember(::ldap_connect(ld));
}

ULONG ldap_bind_sW(LDAP *ld, PCWCHAR dn, PCWCHAR cred, ULONG method)
{
    if (!ld)
        return remember(LDAP_PARAM_ERROR);
    timeval limit {};
    const huxLdapIoDeadline::CallDeadline deadline(answerTimeout(ld, &limit) ? &limit : nullptr);
    if (method == LDAP_AUTH_NTLM) {
        if (dn || cred) {
            lastError = LDAP_WIN_AUTH_METHOD_NOT_SUPPORTED;
            return lastError;
        }
        return bindWithCurrentCredentials(ld);
    }
    if (method != LDAP_AUTH_SIMPLE) {
        lastError = LDAP_WIN_AUTH_METHOD_NOT_SUPPORTED;
        return lastError;
    }
    const QByteArray name = toUtf8(dn);
    QByteArray password = toUtf8(cred);
    berval credentials { ber_len_t(password.size()), password.data() };
    const ULONG code =
        remember(::ldap_sasl_bind_s(ld, dn ? name.constData() : nullptr, LDAP_SASL_SIMPLE,
                                    &credentials, nullptr, nullptr, nullptr));
    password.fill('\0');
    return code;
}

ULONG ldap_start_tls_sW(LDAP *ld, ULONG *serverReturnValue, LDAPMessage **result,
                        LDAPControl **serverControls, LDAPControl **clientControls)
{
    if (serverReturnValue)
        *serverReturnValue = LDAP_SUCCESS;
    if (result)
        *result = nullptr;
    if (!ld)
        return remember(LDAP_PARAM_ERROR);
    timeval limit {};
    const huxLdapIoDeadline::CallDeadline deadline(answerTimeout(ld, &limit) ? &limit : nullptr);
    // the server's refusal is a result code of its own (positive); a failure
    // of ours, the handshake's included, is one of the client's (negative)
    const int code = ::ldap_start_tls_s(ld, serverControls, clientControls);
    if (code > 0 && serverReturnValue)
        *serverReturnValue = toWindowsResultCode(code);
    return remember(code);
}

ULONG ldap_unbind(LDAP *ld)
{
    if (!ld)
        return remember(LDAP_PARAM_ERROR);
    return remember(::ldap_unbind_ext(ld, nullptr, nullptr));
}

ULONG ldap_search_ext_sW(LDAP *ld, PCWCHAR base, ULONG scope, PCWCHAR filter, PWCHAR attrs[],
                         ULONG attrsonly, LDAPControl **serverControls,
                         LDAPControl **clientControls, l_timeval *timeout, ULONG sizeLimit,
                         LDAPMessage **res)
{
    if (!ld || !res)
        return remember(LDAP_PARAM_ERROR);
    *res = nullptr;
    const QByteArray baseText = toUtf8(base);
    const QByteArray filterText = toUtf8(filter);
    QList<QByteArray> attributeTexts;
    std::vector<char *> attributes;
    if (attrs) {
        for (PWCHAR *attribute = attrs; *attribute; ++attribute)
            attributeTexts.append(toUtf8(*attribute));
        for (QByteArray &text : attributeTexts)
            attributes.push_back(text.data());
        attributes.push_back(nullptr);
    }
    timeval limit { 0, 0 };
    const bool limited = timeout && (timeout->tv_sec > 0 || timeout->tv_usec > 0);
    if (limited)
        limit = toTimeval(*timeout);
    const huxLdapIoDeadline::CallDeadline deadline(limited ? &limit : nullptr);
    return remember(::ldap_search_ext_s(ld, base ? baseText.constData() : nullptr, int(scope),
                                        filter ? filterText.constData() : nullptr,
                                        attrs ? attributes.data() : nullptr, int(attrsonly),
                                        serverControls, clientControls, limited ? &limit : nullptr,
                                        int(sizeLimit), res));
}

ULONG ldap_parse_resultW(LDAP *ld, LDAPMessage *res, ULONG *returnCode, PWCHAR *matchedDn,
                         PWCHAR *errorMessage, PWCHAR **referrals, LDAPControl ***serverControls,
                         BOOLEAN freeIt)
{
    if (!ld || !res || referrals) {
        if (res && freeIt)
            ::ldap_msgfree(res);
        return remember(LDAP_PARAM_ERROR);
    }
    int code = LDAP_SUCCESS;
    char *matched = nullptr;
    char *message = nullptr;
    const int parsed = ::ldap_parse_result(ld, res, &code, matchedDn ? &matched : nullptr,
                                           errorMessage ? &message : nullptr, nullptr,
                                           serverControls, freeIt ? 1 : 0);
    if (matchedDn)
        *matchedDn = toWideCopy(matched);
    if (errorMessage)
        *errorMessage = toWideCopy(message);
    ::ldap_memfree(matched);
    ::ldap_memfree(message);
    if (parsed != LDAP_SUCCESS)
        return remember(parsed);
    if (returnCode)
        *returnCode = toWindowsResultCode(code);
    return remember(LDAP_SUCCESS);
}

ULONG ldap_controls_freeW(LDAPControl **controls)
{
    ::ldap_controls_free(controls);
    return LDAP_SUCCESS;
}

ULONG ldap_control_freeW(LDAPControl *control)
{
    ::ldap_control_free(control);
    return LDAP_SUCCESS;
}

ULONG ldap_create_page_controlW(LDAP *ld, ULONG pageSize, berval *cookie, UCHAR isCritical,
                                LDAPControl **control)
{
    if (!ld || !control)
        return remember(LDAP_PARAM_ERROR);
    *control = nullptr;
    return remember(
        ::ldap_create_page_control(ld, ber_int_t(pageSize), cookie, isCritical ? 1 : 0, control));
}

ULONG ldap_parse_page_controlW(LDAP *ld, LDAPControl **serverControls, ULONG *totalCount,
                               berval **cookie)
{
    if (!ld || !cookie)
        return remember(LDAP_PARAM_ERROR);
    *cookie = nullptr;
    LDAPControl *paging = ::ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls, nullptr);
    if (!paging)
        return remember(LDAP_CONTROL_NOT_FOUND);
    ber_int_t count = 0;
    berval value {};
    const int code = ::ldap_parse_pageresponse_control(ld, paging, &count, &value);
    if (code != LDAP_SUCCESS)
        return remember(code);
    *cookie = static_cast<berval *>(::ber_memalloc(sizeof(berval)));
    if (!*cookie) {
        ::ber_memfree(value.bv_val);
        return remember(LDAP_NO_MEMORY);
    }
    **cookie = value;
    if (totalCount)
        *totalCount = ULONG(count);
    return remember(LDAP_SUCCESS);
}

PWCHAR ldap_get_dnW(LDAP *ld, LDAPMessage *entry)
{
    char *dn = ::ldap_get_dn(ld, entry);
    PWCHAR result = toWideCopy(dn);
    ::ldap_memfree(dn);
    return result;
}

PWCHAR ldap_first_attributeW(LDAP *ld, LDAPMessage *entry, BerElement **ptr)
{
    char *attribute = ::ldap_first_attribute(ld, entry, ptr);
    PWCHAR result = toWideCopy(attribute);
    ::ldap_memfree(attribute);
    return result;
}

PWCHAR ldap_next_attributeW(LDAP *ld, LDAPMessage *entry, BerElement *ptr)
{
    char *attribute = ::ldap_next_attribute(ld, entry, ptr);
    PWCHAR result = toWideCopy(attribute);
    ::ldap_memfree(attribute);
    return result;
}

berval **ldap_get_values_lenW(LDAP *ld, LDAPMessage *entry, PCWCHAR attr)
{
    const QByteArray attribute = toUtf8(attr);
    return ::ldap_get_values_len(ld, entry, attribute.constData());
}

void ldap_memfreeW(PWCHAR block)
{
    std::free(block);
}

} // namespace huxWinLdap
