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

using Session = std::unique_ptr<LDAP, SessionCloser>;
using Message = std::unique_ptr<LDAPMessage, MessageFree>;
using Text = std::unique_ptr<wchar_t, TextFree>;
using Values = std::unique_ptr<berval *, ValuesFree>;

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
    QList<huxLdap::huxLdapEntry> readEntries(LDAPMessage *result, bool withDn) const;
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
                                             const QStringList &attributes, bool withDn)
{
    Q_D(huxLdap);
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

    const QDeadlineTimer deadline = d->stepDeadline();
    l_timeval timeLimit = deadline.isForever() ? l_timeval { 0, 0 } : d->timeLeft(deadline);
    LDAPMessage *rawResult = nullptr;
    const ULONG code = ldap_search_ext_sW(d->session.get(), wideBase.c_str(), LDAP_SCOPE_SUBTREE,
                                          filter.isNull() ? nullptr : wideFilter.c_str(),
                                          attributes.isEmpty() ? nullptr : attributeArray.data(), 0,
                                          nullptr, nullptr, &timeLimit, 0, &rawResult);
    const Message result(rawResult);
    if (code != LDAP_SUCCESS) {
        d->warnStepFailure("ldap_search_s", code, deadline);
        return {};
    }
    return d->readEntries(result.get(), withDn);
}

QList<huxLdap::huxLdapEntry> huxLdapPrivate::readEntries(LDAPMessage *result, bool withDn) const
{
    LDAP *ld = session.get();
    QList<huxLdap::huxLdapEntry> entries;
    const int count = ldap_count_entries(ld, result);
    LDAPMessage *entry = nullptr;
    for (int i = 0; i < count; ++i) {
        entry = i == 0 ? ldap_first_entry(ld, result) : ldap_next_entry(ld, entry);
        if (!entry) {
            warnFailure(i == 0 ? "ldap_first_entry" : "ldap_next_entry", LdapGetLastError());
            return entries;
        }
        entries.append(readEntry(entry, withDn));
    }
    return entries;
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
