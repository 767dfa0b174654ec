#include "huxLdap.h"

#include "huxLdapLogging.h"
#include "huxLdapResultNames.h"
#include "huxLdapTlsProbe.h"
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
constexpr int MaxDetailLength = 200;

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

// A text from the server or the TLS library, fit for one line of a log or a
// dialog: control characters become spaces, and it is cut short.
QString oneLine(const QString &text)
{
    QString line = text.left(MaxDetailLength);
    for (QChar &character : line) {
        if (!character.isPrint())
            character = QLatin1Char(' ');
    }
    return line.simplified();
}

// The kind of session the host asks for: a URL's scheme decides where there is one.
struct Route
{
    huxLdap::Transport transport;
    bool localSocket = false; // ldapi://: nothing crosses the network
};

Route routeFor(const QString &host, huxLdap::Transport asked)
{
    const QString address = host.trimmed();
    if (address.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive))
        return { huxLdap::Ldaps };
    if (address.startsWith(QLatin1String("ldap://"), Qt::CaseInsensitive))
        return { asked == huxLdap::Plain ? huxLdap::Plain : huxLdap::StartTls };
    if (address.startsWith(QLatin1String("ldapi://"), Qt::CaseInsensitive))
        return { huxLdap::Plain, true };
    return { asked };
}

// The client's codes for a server that did not answer: down, connect error, timed out.
bool isNoAnswer(ULONG code)
{
    constexpr ULONG ServerDown = 0x51;
    constexpr ULONG TimedOut = 0x55;
    constexpr ULONG ConnectError = 0x5b;
    return code == ServerDown || code == TimedOut || code == ConnectError;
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
    void fail(huxLdap::Error why, const QString &text)
    {
        error = why;
        errorText = text;
    }
    // The failure of a step, with the note that it ran out of time when it did.
    void warnStepFailure(const char *call, ULONG code, const QDeadlineTimer &deadline,
                         const QString &diagnostic = QString()) const;
    // A connect, StartTLS or bind that got no answer: warned and recorded.
    void unreachable(const char *call, ULONG code, const QDeadlineTimer &deadline,
                     const QString &diagnostic = QString());
    // The session's own text about its last failure (a TLS library's message,
    // the server's diagnostic), on one line; empty when there is none.
    QString diagnosticMessage() const;

    // Every TLS session checks the certificate and the host name itself:
    // ldap.conf and the LDAPTLS_* environment may switch either off for
    // libldap's shared context, so this session gets a context of its own.
    bool requireTrustedCertificate();
    // StartTLS on the connected session; false when the session cannot go on.
    bool startTls(const QDeadlineTimer &deadline, const QString &host);
    // A failed TLS handshake: a refused certificate or a server out of reach.
    void tlsHandshakeFailed(const char *call, ULONG code, const QDeadlineTimer &deadline,
                            huxLdapTlsProbe::Kind kind, const QString &host);
    void bindFailed(ULONG code, const QDeadlineTimer &deadline);

    // Appends the entries of one result message; false when the walk broke off.
    bool readEntries(LDAPMessage *result, bool withDn, QList<huxLdap::huxLdapEntry> *entries);
    // The cookie of the next page; none after the last page or when the
    // server answered without paging. False when the answer was unreadable.
    bool nextPage(LDAPMessage *result, Cookie *cookie);
    huxLdap::huxLdapEntry readEntry(LDAPMessage *entry, bool withDn) const;
    void searchFailed(const char *call, ULONG code, const QDeadlineTimer *deadline = nullptr);

    Session session;
    int timeout = DefaultTimeoutMs;
    QString caCertificateFile;
    bool allowPlainConnection = false;
    huxLdap::Error error = huxLdap::NoError;
    QString errorText;
};

void huxLdapPrivate::warnStepFailure(const char *call, ULONG code, const QDeadlineTimer &deadline,
                                     const QString &diagnostic) const
{
    QString line;
    {
        QDebug warning(&line);
        warning << call << "failed with error" << ldapErrorName(code);
        if (!diagnostic.isEmpty())
            warning << diagnostic;
        if (deadline.hasExpired())
            warning << qPrintable(QStringLiteral("- no answer within %1 ms").arg(timeout));
    }
    qCWarning(lcHuxLdap).noquote() << line.trimmed();
}

void huxLdapPrivate::unreachable(const char *call, ULONG code, const QDeadlineTimer &deadline,
                                 const QString &diagnostic)
{
    warnStepFailure(call, code, deadline, diagnostic);
    QString detail = ldapErrorName(code);
    if (!diagnostic.isEmpty())
        detail += QStringLiteral(" (%1)").arg(diagnostic);
    if (deadline.hasExpired())
        detail += QStringLiteral(", no answer within %1 ms").arg(timeout);
    fail(huxLdap::DirectoryUnreachable,
         QStringLiteral("the directory cannot be reached: ") + detail);
}

QString huxLdapPrivate::diagnosticMessage() const
{
    PWCHAR raw = nullptr;
    if (!session || ldap_get_optionW(session.get(), LDAP_OPT_ERROR_STRING, &raw) != LDAP_SUCCESS)
        return QString();
    const Text message(raw);
    return oneLine(fromWide(message.get()));
}

bool huxLdapPrivate::requireTrustedCertificate()
{
    LDAP *ld = session.get();
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    // a subjectAltName, where the certificate has one, must name the host;
    // without, its common name must
    const int subjectAltNameIfAny = LDAP_OPT_X_TLS_TRY;
    const int clientContext = 0;
    std::wstring caFile;
    if (caCertificateFile.isEmpty())
        caFile = SystemCaCertificateFile;
    else if (!toWide(caCertificateFile, &caFile))
        caFile.clear(); // a NUL in the name: no such file
    ULONG code = ldap_set_optionW(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    if (code == LDAP_SUCCESS)
        code = ldap_set_optionW(ld, LDAP_OPT_X_TLS_REQUIRE_SAN, &subjectAltNameIfAny);
    if (code == LDAP_SUCCESS)
        code = ldap_set_optionW(ld, LDAP_OPT_X_TLS_CACERTFILE, caFile.c_str());
    if (code == LDAP_SUCCESS)
        code = ldap_set_optionW(ld, LDAP_OPT_X_TLS_NEWCTX, &clientContext);
    if (code == LDAP_SUCCESS)
        return true;
    const QString file = QString::fromStdWString(caFile);
    qCWarning(lcHuxLdap).nospace() << "the directory's certificate cannot be checked: the CA file "
                                   << file << " cannot be used";
    fail(huxLdap::CertificateCheckUnavailable,
         QStringLiteral("the directory's certificate cannot be checked: the CA file %1 cannot "
                        "be used")
             .arg(oneLine(file)));
    return false;
}

bool huxLdapPrivate::startTls(const QDeadlineTimer &deadline, const QString &host)
{
    ULONG serverAnswer = LDAP_SUCCESS;
    const ULONG code = ldap_start_tls_sW(session.get(), &serverAnswer, nullptr, nullptr, nullptr);
    if (code == LDAP_SUCCESS)
        return true;
    if (serverAnswer == LDAP_SUCCESS) {
        // agreed but the handshake failed, or no answer at all
        tlsHandshakeFailed("ldap_start_tls_s", code, deadline, huxLdapTlsProbe::Kind::StartTls,
                           host);
        return false;
    }
    // refused: the session goes on without TLS, if plain LDAP is allowed
    const QString diagnostic = diagnosticMessage();
    QString detail = ldapErrorName(serverAnswer);
    if (!diagnostic.isEmpty())
        detail += QStringLiteral(" (%1)").arg(diagnostic);
    QString line;
    {
        QDebug warning(&line);
        warning.nospace() << "the directory refused StartTLS: " << ldapErrorName(serverAnswer);
        if (!diagnostic.isEmpty())
            warning << " " << diagnostic;
        warning << (allowPlainConnection
                        ? " - binding without TLS, as plain connections are allowed"
                        : " - not binding without TLS (plain connections are not allowed)");
    }
    qCWarning(lcHuxLdap).noquote() << line;
    if (allowPlainConnection)
        return true;
    fail(huxLdap::StartTlsRefused, QStringLiteral("the directory refused StartTLS: ") + detail);
    return false;
}

void huxLdapPrivate::tlsHandshakeFailed(const char *call, ULONG code,
                                        const QDeadlineTimer &deadline, huxLdapTlsProbe::Kind kind,
                                        const QString &host)
{
    const QString diagnostic = diagnosticMessage();
    bool certificateRefused = false;
    if (!deadline.hasExpired()) {
        const l_timeval left = timeLeft(deadline);
        const timeval limit { left.tv_sec, left.tv_usec };
        certificateRefused = huxLdapTlsProbe::handshakeCompletesUnchecked(
            session.get(), kind, deadline.isForever() ? nullptr : &limit);
    }
    if (!certificateRefused) {
        unreachable(call, code, deadline, diagnostic);
        return;
    }
    const QString caFile = caCertificateFile.isEmpty()
        ? QStringLiteral("the system's trusted CAs")
        : QStringLiteral("CA file ") + caCertificateFile;
    const QString reason =
        diagnostic.isEmpty() ? QStringLiteral("TLS handshake failed") : diagnostic;
    qCWarning(lcHuxLdap).nospace()
        << "the directory's certificate is not trusted: " << reason << " (checked for host "
        << host.trimmed() << " against " << caFile << ")";
    fail(huxLdap::CertificateNotTrusted,
         QStringLiteral("the directory's certificate is not trusted: %1 (checked for host %2 "
                        "against %3)")
             .arg(reason, oneLine(host.trimmed()), oneLine(caFile)));
}

void huxLdapPrivate::bindFailed(ULONG code, const QDeadlineTimer &deadline)
{
    if (isNoAnswer(code)) {
        unreachable("ldap_bind_s", code, deadline);
        return;
    }
    warnStepFailure("ldap_bind_s", code, deadline);
    fail(code == LDAP_INVALID_CREDENTIALS ? huxLdap::InvalidCredentials : huxLdap::BindRefused,
         QStringLiteral("the directory refused the bind: ") + ldapErrorName(code));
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
    return initialize(host, bindDn, password, port, useSsl ? Ldaps : StartTls);
}

bool huxLdap::initialize(const QString &host, const QString &bindDn, const QString &password,
                         int port, Transport transport)
{
    Q_D(huxLdap);
    uninitialize();
    d->fail(NoError, QString());
    if (!bindDn.isEmpty() && password.isEmpty()) {
        // an empty password would be an unauthenticated bind, which servers accept
        d->fail(InvalidCredentials, QStringLiteral("the password is empty"));
        return false;
    }

    std::wstring wideHost, wideDn, widePassword;
    if (!toWide(host, &wideHost) || !toWide(bindDn, &wideDn) || !toWide(password, &widePassword)) {
        qCWarning(lcHuxLdap) << "LDAP host, bind DN or password holds a NUL character; not sent";
        d->fail(InvalidCredentials,
                QStringLiteral("the host, bind DN or password holds a NUL character"));
        return false;
    }

    const Route route = routeFor(host, transport);
    if (route.transport == Plain && !route.localSocket && !d->allowPlainConnection) {
        qCWarning(lcHuxLdap) << "LDAP without TLS is not allowed; not connecting to" << host;
        d->fail(PlainConnectionNotAllowed,
                QStringLiteral("LDAP without TLS is not allowed: ") + oneLine(host.trimmed()));
        return false;
    }
    const bool useSsl = route.transport == Ldaps;
    const ULONG portNumber = port >= 0 ? ULONG(port) : (useSsl ? DefaultSslPort : DefaultPort);
    LDAP *ld = useSsl ? ldap_sslinitW(wideHost.c_str(), portNumber, 1)
                      : ldap_initW(wideHost.c_str(), portNumber);
    if (!ld) {
        const ULONG code = LdapGetLastError();
        warnFailure(useSsl ? "ldap_sslinit" : "ldap_init", code);
        d->fail(DirectoryUnreachable,
                QStringLiteral("the directory cannot be reached: no session (%1)")
                    .arg(ldapErrorName(code)));
        return false;
    }
    d->session.reset(ld);

    const int version = LDAP_VERSION3;
    ULONG code = ldap_set_optionW(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    if (code != LDAP_SUCCESS) {
        warnFailure("ldap_set_option", code);
        d->fail(DirectoryUnreachable,
                QStringLiteral("the directory cannot be reached: no LDAP version 3"));
        return false;
    }

    if (useSsl) {
        int sslOn = 0;
        code = ldap_get_optionW(ld, LDAP_OPT_SSL, &sslOn);
        if (code != LDAP_SUCCESS) {
            warnFailure("ldap_get_option", code);
            d->fail(DirectoryUnreachable,
                    QStringLiteral("the directory cannot be reached: SSL not available"));
            return false;
        }
        if (sslOn != 1) {
            code = ldap_set_optionW(ld, LDAP_OPT_SSL, LDAP_OPT_ON);
            if (code != LDAP_SUCCESS) {
                warnFailure("ldap_set_option(pldap,LDAP_OPT_SSL,ON)", code);
                d->fail(DirectoryUnreachable,
                        QStringLiteral("the directory cannot be reached: SSL not available"));
                return false;
            }
        }
    }
    if (route.transport != Plain && !d->requireTrustedCertificate())
        return false;

    // connect, TLS handshake, StartTLS and bind share one deadline
    const QDeadlineTimer deadline = d->stepDeadline();
    l_timeval connectLimit = d->timeLeft(deadline);
    code = huxWinLdap::ldap_connect(ld, deadline.isForever() ? nullptr : &connectLimit);
    if (code != LDAP_SUCCESS) {
        if (useSsl)
            d->tlsHandshakeFailed("ldap_connect", code, deadline,
                                  huxLdapTlsProbe::Kind::FromTheStart, host);
        else
            d->unreachable("ldap_connect", code, deadline);
        return false;
    }
    if (!deadline.isForever()) {
        const l_timeval answerLimit = d->timeLeft(deadline);
        code = ldap_set_optionW(ld, LDAP_OPT_TIMEOUT, &answerLimit);
        if (code != LDAP_SUCCESS) {
            warnFailure("ldap_set_option", code);
            d->fail(DirectoryUnreachable,
                    QStringLiteral("the directory cannot be reached: no time limit"));
            return false;
        }
    }
    if (route.transport == StartTls && !d->startTls(deadline, host))
        return false;

    if (bindDn.isNull() && password.isNull())
        code = ldap_bind_sW(ld, nullptr, nullptr, LDAP_AUTH_NTLM);
    else
        code = ldap_bind_sW(ld, wideDn.c_str(), widePassword.c_str(), LDAP_AUTH_SIMPLE);
    std::fill(widePassword.begin(), widePassword.end(), L'\0');
    if (code != LDAP_SUCCESS) {
        d->bindFailed(code, deadline);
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
    d->fail(NoError, QString());
    if (!d->session) {
        qCWarning(lcHuxLdap) << "Search failed; LDAP not initialized.";
        d->fail(NotInitialized, QStringLiteral("no directory session"));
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
        d->fail(SearchFailed,
                QStringLiteral("the search base, filter or an attribute holds a NUL character"));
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
            d->searchFailed("ldap_create_page_control", code);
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
            d->searchFailed("ldap_search_s", code, &deadline);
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

void huxLdapPrivate::searchFailed(const char *call, ULONG code, const QDeadlineTimer *deadline)
{
    QString detail = ldapErrorName(code);
    if (deadline) {
        warnStepFailure(call, code, *deadline);
        if (deadline->hasExpired())
            detail += QStringLiteral(", no answer within %1 ms").arg(timeout);
    } else {
        warnFailure(call, code);
    }
    fail(huxLdap::SearchFailed, QStringLiteral("the directory search failed: ") + detail);
}

bool huxLdapPrivate::nextPage(LDAPMessage *result, Cookie *cookie)
{
    LDAP *ld = session.get();
    LDAPControl **rawControls = nullptr;
    ULONG code =
        ldap_parse_resultW(ld, result, nullptr, nullptr, nullptr, nullptr, &rawControls, false);
    const Controls controls(rawControls);
    if (code != LDAP_SUCCESS) {
        searchFailed("ldap_parse_result", code);
        return false;
    }
    berval *next = nullptr;
    code = ldap_parse_page_controlW(ld, controls.get(), nullptr, &next);
    cookie->reset(next);
    // a server that does not page sends everything in one answer
    if (code != LDAP_SUCCESS && code != LDAP_WIN_CONTROL_NOT_FOUND) {
        searchFailed("ldap_parse_page_control", code);
        return false;
    }
    return true;
}

bool huxLdapPrivate::readEntries(LDAPMessage *result, bool withDn,
                                 QList<huxLdap::huxLdapEntry> *entries)
{
    LDAP *ld = session.get();
    const int count = ldap_count_entries(ld, result);
    LDAPMessage *entry = nullptr;
    for (int i = 0; i < count; ++i) {
        entry = i == 0 ? ldap_first_entry(ld, result) : ldap_next_entry(ld, entry);
        if (!entry) {
            searchFailed(i == 0 ? "ldap_first_entry" : "ldap_next_entry", LdapGetLastError());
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

QString huxLdap::caCertificateFile() const
{
    Q_D(const huxLdap);
    return d->caCertificateFile;
}

void huxLdap::setCaCertificateFile(const QString &fileName)
{
    Q_D(huxLdap);
    d->caCertificateFile = fileName;
}

bool huxLdap::allowPlainConnection() const
{
    Q_D(const huxLdap);
    return d->allowPlainConnection;
}

void huxLdap::setAllowPlainConnection(bool allow)
{
    Q_D(huxLdap);
    d->allowPlainConnection = allow;
}

huxLdap::Error huxLdap::error() const
{
    Q_D(const huxLdap);
    return d->error;
}

QString huxLdap::errorString() const
{
    Q_D(const huxLdap);
    return d->errorText;
}
