#include "huxLdap.h"

#include "huxLdapLogging.h"
#include "huxLdapResultNames.h"
#include "huxWinLdap.h"

#include <QDeadlineTimer>

#include <memory>
#include <string>
#include <vector>

using namespace huxWinLdap;

namespace {

constexpr int DefaultTimeoutMs = 10000;
constexpr ULONG DefaultPort = 389;
constexpr ULONG DefaultSslPort = 636;
constexpr ULONG PageSize = 1000; // the largest page Active Directory sends by default

struct SessionCloser
{
    void operator()(LDAP *ld) const { huxWinLdap::ldap_unbind(ld); }
};
struct MessageFree
{
    void operator()(LDAPMessage *message) const { ldap_msgfree(message); }
};
struct TextFree
{
    void operator()(PWCHAR text) const { ldap_memfreeW(text); }
};
struct ValuesFree
{
    void operator()(berval **values) const { ldap_value_free_len(values); }
};
struct IteratorFree
{
    void operator()(BerElement *iterator) const { ber_free(iterator, 0); }
};
struct ControlFree
{
    void operator()(LDAPControl *control) const { ldap_control_freeW(control); }
};
struct ControlsFree
{
    void operator()(LDAPControl **controls) const { ldap_controls_freeW(controls); }
};
struct CookieFree
{
    void operator()(berval *cookie) const { ber_bvfree(cookie); }
};

using Session = std::unique_ptr<LDAP, SessionCloser>;
using Message = std::unique_ptr<LDAPMessage, MessageFree>;
using Text = std::unique_ptr<wchar_t, TextFree>;
using Values = std::unique_ptr<berval *, ValuesFree>;
using Control = std::unique_ptr<LDAPControl, ControlFree>;
using Controls = std::unique_ptr<LDAPControl *, ControlsFree>;
using Cookie = std::unique_ptr<berval, CookieFree>;

// The calls take NUL-terminated strings: a text holding a NUL would be cut
// short there (a login "jd\0x" would bind as "jd"), so it is refused.
bool toWide(const QString &text, std::wstring *wide)
{
    if (text.contains(QChar(0)))
        return false;
    *wide = text.toStdWString();
    return true;
}

QString fromWide(PCWCHAR text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

void warnFailure(const char *call, ULONG code)
{
    qCWarning(lcHuxLdap) << call << "failed with error" << ldapErrorName(code);
}

} // namespace

class huxLdapPrivate
{
public:
    // A step's deadline: the timeout from now; none when the timeout is 0 or less.
    QDeadlineTimer stepDeadline() const
    {
        return timeout > 0 ? QDeadlineTimer(timeout) : QDeadlineTimer(QDeadlineTimer::Forever);
    }
    // What is left of the deadline as a seconds / microseconds pair; at least
    // 1 ms, since a zero pair would mean no limit at all.
    static l_timeval timeLeft(const QDeadlineTimer &deadline)
    {
        const qint64 ms = qMax<qint64>(1, deadline.remainingTime());
        return { long(ms / 1000), long((ms % 1000) * 1000) };
    }
    // The failure of a step, with the note that it ran out of time when it did.
    void warnStepFailure(const char *call, ULONG code, const QDeadlineTimer &deadline) const;
    // Appends the entries of one result message; false when the walk broke off.
    bool readEntries(LDAPMessage *result, bool withDn, QList<huxLdap::huxLdapEntry> *entries) const;
    // The cookie of the next page; none after the last page or when the
    // server answered without paging. False when the answer was unreadable.
    bool nextPage(LDAPMessage *result, Cookie *cookie) const;
    huxLdap::huxLdapEntry readEntry(LDAPMessage *entry, bool withDn) const;

    Session session;
    int timeout = DefaultTimeoutMs;
};

void huxLdapPrivate::warnStepFailure(const char *call, ULONG code,
                                     const QDeadlineTimer &deadline) const
{
    if (!deadline.hasExpired()) {
        warnFailure(call, code);
        return;
    }
    qCWarning(lcHuxLdap) << call << "failed with error" << ldapErrorName(code)
                         << qPrintable(QStringLiteral("- no answer within %1 ms").arg(timeout));
}

huxLdap::huxLdap()
    : d_ptr(new huxLdapPrivate)
{ }

huxLdap::~huxLdap()
{
    uninitialize();
}

bool huxLdap::initialize(const QString &host, const QString &bindDn, const QString &password,
                         int port, bool useSsl)
{
    Q_D(huxLdap);
    uninitialize();
    if (!bindDn.isEmpty() && password.isEmpty())
        return false;

    std::wstring wideHost, wideDn, widePassword;
    if (!toWide(host, &wideHost) || !toWide(bindDn, &wideDn) || !toWide(password, &widePassword)) {
        qCWarning(lcHuxLdap) << "LDAP host, bind DN or password holds a NUL character; not sent";
        return false;
    }

    const ULONG portNumber = port >= 0 ? ULONG(port) : (useSsl ? DefaultSslPort : DefaultPort);
    LDAP *ld = useSsl ? ldap_sslinitW(wideHost.c_str(), portNumber, 1)
                      : ldap_initW(wideHost.c_str(), portNumber);
    if (!ld) {
        warnFailure(useSsl ? "ldap_sslinit" : "ldap_init", LdapGetLastError());
        return false;
    }
    d->session.reset(ld);

    const int version = LDAP_VERSION3;
    ULONG code = ldap_set_optionW(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    if (code != LDAP_SUCCESS) {
        warnFailure("ldap_set_option", code);
        return false;
    }

    if (useSsl) {
        int sslOn = 0;
        code = ldap_get_optionW(ld, LDAP_OPT_SSL, &sslOn);
        if (code != LDAP_SUCCESS) {
            warnFailure("ldap_get_option", code);
            return false;
        }
        if (sslOn != 1) {
            code = ldap_set_optionW(ld, LDAP_OPT_SSL, LDAP_OPT_ON);
            if (code != LDAP_SUCCESS) {
                warnFailure("ldap_set_option(pldap,LDAP_OPT_SSL,ON)", code);
                return false;
            }
        }
    }

    // connect, TLS handshake and bind share one deadline
    const QDeadlineTimer deadline = d->stepDeadline();
    l_timeval connectLimit = d->timeLeft(deadline);
    code = huxWinLdap::ldap_connect(ld, deadline.isForever() ? nullptr : &connectLimit);
    if (code != LDAP_SUCCESS) {
        d->warnStepFailure("ldap_connect", code, deadline);
        return false;
    }
    if (!deadline.isForever()) {
        const l_timeval bindLimit = d->timeLeft(deadline);
        code = ldap_set_optionW(ld, LDAP_OPT_TIMEOUT, &bindLimit);
        if (code != LDAP_SUCCESS) {
            warnFailure("ldap_set_option", code);
            return false;
        }
    }

    if (bindDn.isNull() && password.isNull())
        code = ldap_bind_sW(ld, nullptr, nullptr, LDAP_AUTH_NTLM);
    else
        code = ldap_bind_sW(ld, wideDn.c_str(), widePassword.c_str(), LDAP_AUTH_SIMPLE);
    std::fill(widePassword.begin(), widePassword.end(), L'\0');
    if (code != LDAP_SUCCESS) {
        d->warnStepFailure("ldap_bind_s", code, deadline);
        return false;
    }
    return true;
}

void huxLdap::uninitialize()
{
    Q_D(huxLdap);
    d->session.reset();
}

QList<huxLdap::huxLdapEntry> huxLdap::search(const QString &baseDn, const QString &filter,
                                             const QStringList &attributes, bool withDn,
                                             bool *complete)
{
    Q_D(huxLdap);
    if (complete)
        *complete = false;
    if (!d->session) {
        qCWarning(lcHuxLdap) << "Search failed; LDAP not initialized.";
        return {};
    }

    std::wstring wideBase, wideFilter;
    std::vector<std::wstring> wideAttributes(size_t(attributes.size()));
    bool textsUsable = toWide(baseDn, &wideBase) && toWide(filter, &wideFilter);
    for (int i = 0; textsUsable && i < attributes.size(); ++i)
        textsUsable = toWide(attributes.at(i), &wideAttributes[size_t(i)]);
    if (!textsUsable) {
        qCWarning(lcHuxLdap) << "LDAP search base, filter or attribute holds a NUL character;"
                             << "not sent";
        return {};
    }
    std::vector<PWCHAR> attributeArray;
    for (std::wstring &attribute : wideAttributes)
        attributeArray.push_back(attribute.data());
    attributeArray.push_back(nullptr);

    // Large results come page by page (the paged-results control, which Active
    // Directory and OpenLDAP both honour), so that the server's size limit does
    // not cut them short; every page counts against the one time limit.
    const QDeadlineTimer deadline = d->stepDeadline();
    QList<huxLdapEntry> entries;
    Cookie cookie;
    do {
        LDAPControl *rawPage = nullptr;
        ULONG code =
            ldap_create_page_controlW(d->session.get(), PageSize, cookie.get(), 0, &rawPage);
        const Control page(rawPage);
        if (code != LDAP_SUCCESS) {
            warnFailure("ldap_create_page_control", code);
            return {};
        }
        LDAPControl *serverControls[] = { page.get(), nullptr };
        l_timeval timeLimit = deadline.isForever() ? l_timeval { 0, 0 } : d->timeLeft(deadline);
        LDAPMessage *rawResult = nullptr;
        code = ldap_search_ext_sW(d->session.get(), wideBase.c_str(), LDAP_SCOPE_SUBTREE,
                                  filter.isNull() ? nullptr : wideFilter.c_str(),
                                  attributes.isEmpty() ? nullptr : attributeArray.data(), 0,
                                  serverControls, nullptr, &timeLimit, 0, &rawResult);
        const Message result(rawResult);
        if (code != LDAP_SUCCESS) {
            // a part of the answer is no answer: earlier pages go as well
            d->warnStepFailure("ldap_search_s", code, deadline);
            return {};
        }
        if (!d->readEntries(result.get(), withDn, &entries))
            return entries;
        if (!d->nextPage(result.get(), &cookie))
            return {};
    } while (cookie && cookie->bv_len > 0);
    if (complete)
        *complete = true;
    return entries;
}

bool huxLdapPrivate::nextPage(LDAPMessage *result, Cookie *cookie) const
{
    LDAP *ld = session.get();
    LDAPControl **rawControls = nullptr;
    ULONG code =
        ldap_parse_resultW(ld, result, nullptr, nullptr, nullptr, nullptr, &rawControls, false);
    const Controls controls(rawControls);
    if (code != LDAP_SUCCESS) {
        warnFailure("ldap_parse_result", code);
        return false;
    }
    berval *next = nullptr;
    code = ldap_parse_page_controlW(ld, controls.get(), nullptr, &next);
    cookie->reset(next);
    // a server that does not page sends everything in one answer
    if (code != LDAP_SUCCESS && code != LDAP_WIN_CONTROL_NOT_FOUND) {
        warnFailure("ldap_parse_page_control", code);
        return false;
    }
    return true;
}

bool huxLdapPrivate::readEntries(LDAPMessage *result, bool withDn,
                                 QList<huxLdap::huxLdapEntry> *entries) const
{
    LDAP *ld = session.get();
    const int count = ldap_count_entries(ld, result);
    LDAPMessage *entry = nullptr;
    for (int i = 0; i < count; ++i) {
        entry = i == 0 ? ldap_first_entry(ld, result) : ldap_next_entry(ld, entry);
        if (!entry) {
            warnFailure(i == 0 ? "ldap_first_entry" : "ldap_next_entry", LdapGetLastError());
            return false;
        }
        entries->append(readEntry(entry, withDn));
    }
    return true;
}

huxLdap::huxLdapEntry huxLdapPrivate::readEntry(LDAPMessage *entry, bool withDn) const
{
    LDAP *ld = session.get();
    huxLdap::huxLdapEntry read;
    if (withDn)
        read.dn = fromWide(Text(ldap_get_dnW(ld, entry)).get());

    BerElement *rawIterator = nullptr;
    Text attribute(ldap_first_attributeW(ld, entry, &rawIterator));
    const std::unique_ptr<BerElement, IteratorFree> iterator(rawIterator);
    while (attribute) {
        QList<QByteArray> values;
        if (const Values valueArray { ldap_get_values_lenW(ld, entry, attribute.get()) }) {
            values.reserve(ldap_count_values_len(valueArray.get()));
            for (berval **value = valueArray.get(); *value; ++value)
                values.append(QByteArray((*value)->bv_val, int((*value)->bv_len)));
        }
        read.attributes.insert(fromWide(attribute.get()), values);
        attribute.reset(ldap_next_attributeW(ld, entry, iterator.get()));
    }
    return read;
}

int huxLdap::timeout() const
{
    Q_D(const huxLdap);
    return d->timeout;
}

void huxLdap::setTimeout(int milliseconds)
{
    Q_D(huxLdap);
    d->timeout = milliseconds;
}
