#include "huxLdapUserVerifier.h"

#include "huxLdap.h"
#include "huxLdapLogging.h"
#include "huxLdapResultNames.h"
#include "huxLdapSyntax.h"
#include "huxWinLdap.h"

#include <QDeadlineTimer>

namespace {

const QString LoginMarker = QStringLiteral("$login");
const QString MemberOf = QStringLiteral("memberOf");
const QString NoAttributes = QStringLiteral("1.1");
// the Windows API's LDAP_SERVER_DOWN
constexpr huxWinLdap::ULONG ServerDownCode = 0x51;

struct Configuration
{
    QString serverAddress;
    int serverPort = -1;
    bool useSsl = false;
    QString baseDn;
    QString userBaseDn;
    QString bindUserDn;
    QString bindUserPassword;
    QString uidAttribute;
    QString additionalFilter;
    QStringList userGroups;
};

// The common names that the first RDN of each membership DN gives.
QStringList membershipNames(const QList<QByteArray> &memberships)
{
    QStringList names;
    for (const QByteArray &membership : memberships) {
        const auto rdn = huxLdapSyntax::firstRdn(QString::fromUtf8(membership));
        for (const huxLdapSyntax::AttributeValue &pair : rdn) {
            if (pair.type.compare(QLatin1String("cn"), Qt::CaseInsensitive) == 0)
                names.append(pair.value);
        }
    }
    return names;
}

QString firstMatchingGroup(const QStringList &authorizedGroups, const QStringList &memberships)
{
    for (const QString &group : authorizedGroups) {
        if (memberships.contains(group, Qt::CaseInsensitive))
            return group;
    }
    return QString();
}

bool isComplete(const Configuration &configuration)
{
    return !configuration.serverAddress.isEmpty() && !configuration.uidAttribute.isEmpty();
}

/*!
 * One verify against the directory, step by step: the configuration as the
 * check uses it (bind user DN and password trimmed, the base DN in place of
 * an empty user base DN), the login in the forms the DN and the filter need,
 * and one connection whose steps share the whole check's time bound.
 */
class LoginCheck
{
public:
    LoginCheck(const Configuration &configuration, const QString &login, const QString &password);

    //! The first bind: as the service account, or as the user through the DN formed from the login.
    bool bindForSearch();
    //! Exactly one entry for the login under the user base DN.
    bool findUser();
    //! The first authorized group the found user is a member of; null when none or none configured.
    QString matchingGroup() const;
    void disconnect() { m_ldap.uninitialize(); }
    //! Whether the password is the found user's, binding again as the user where needed.
    bool proveUserPassword();
    //! Why a step failed when the directory, not the login, was the cause; null otherwise.
    QString directoryFailure() const { return m_directoryFailure; }

private:
    QString formBindDn() const;
    QString searchFilter() const;
    bool allowNextStep();
    //! After a bind of dn with password failed: notes why when the directory was the cause.
    void noteBindFailure(const QString &dn, const QString &password);

    const Configuration m_config;
    const QString m_password; //!< as typed
    const QString m_login; //!< trimmed
    const bool m_serviceMode;
    //! The first bind was made with a configured password, so it proved nothing of the user's.
    const bool m_configuredPassword;
    const QDeadlineTimer m_deadline;
    huxLdap m_ldap;
    huxLdap::huxLdapEntry m_user;
    QString m_directoryFailure;
};

// The configuration as one check uses it.
Configuration checkedConfiguration(const Configuration &configured)
{
    Configuration configuration = configured;
    configuration.bindUserDn = configuration.bindUserDn.trimmed();
    configuration.bindUserPassword = configuration.bindUserPassword.trimmed();
    if (configuration.userBaseDn.isEmpty())
        configuration.userBaseDn = configuration.baseDn;
    return configuration;
}

LoginCheck::LoginCheck(const Configuration &configuration, const QString &login,
                       const QString &password)
    : m_config(checkedConfiguration(configuration))
    , m_password(password)
    , m_login(login.trimmed())
    , m_serviceMode(!m_config.bindUserDn.isEmpty() && !m_config.bindUserDn.contains(LoginMarker))
    , m_configuredPassword(!m_config.bindUserPassword.isEmpty())
    // one bound for the whole check, however its time falls on the steps
    , m_deadline(huxLdapUserVerifier::VerifyTimeoutMs)
{ }

// The login goes into the DN escaped for DNs and into the filter escaped for
// filters; the password is used exactly as typed.
QString LoginCheck::formBindDn() const
{
    const QString dnLogin = huxLdap::ldapEscape(m_login);
    QString bindDn = m_config.bindUserDn;
    if (bindDn.isEmpty()) {
        bindDn = huxLdap::ldapEscape(m_config.uidAttribute) + QLatin1Char('=') + dnLogin;
        if (!m_config.userBaseDn.isEmpty())
            bindDn += QLatin1Char(',') + m_config.userBaseDn;
    } else if (!m_serviceMode) {
        bindDn.replace(LoginMarker, dnLogin);
    }
    return bindDn;
}

QString LoginCheck::searchFilter() const
{
    QString filter = QStringLiteral("(&(") + m_config.uidAttribute + QLatin1Char('=')
        + huxLdapSyntax::filterValue(m_login) + QLatin1Char(')');
    if (!m_config.additionalFilter.isEmpty())
        filter += QLatin1Char('(') + m_config.additionalFilter + QLatin1Char(')');
    filter += QLatin1Char(')');
    return filter;
}

// Gives the next step what is left of the whole check's time; false when
// nothing is left.
bool LoginCheck::allowNextStep()
{
    const qint64 left = m_deadline.remainingTime();
    if (left <= 0) {
        qCWarning(lcHuxLdap) << "LDAP login check found no answer within"
                             << huxLdapUserVerifier::VerifyTimeoutMs << "ms";
        m_directoryFailure = QStringLiteral("the directory gave no answer within %1 ms")
                                 .arg(huxLdapUserVerifier::VerifyTimeoutMs);
        return false;
    }
    m_ldap.setTimeout(int(left));
    return true;
}

// The LDAP layer keeps the result of its last call per thread, as the
// Windows API does: read right after the failed step, it tells a directory
// that could not answer from one that refused the login.
void LoginCheck::noteBindFailure(const QString &dn, const QString &password)
{
    // refused without a call: no password for a DN, a NUL in a text
    if (password.isEmpty() || dn.contains(QChar(0)) || password.contains(QChar(0)))
        return;
    const huxWinLdap::ULONG code = huxWinLdap::LdapGetLastError();
    if (code == LDAP_INVALID_CREDENTIALS || code == LDAP_INAPPROPRIATE_AUTH)
        return;
    // libldap reports a refused connection and a failed TLS handshake alike
    const QString meaning = code == ServerDownCode
        ? QStringLiteral(": no directory answered there, or the TLS handshake failed (a "
                         "certificate not trusted, among others)")
        : QString();
    m_directoryFailure = QStringLiteral("binding to %1 (port %2%3) failed with %4%5")
                             .arg(m_config.serverAddress,
                                  m_config.serverPort >= 0 ? QString::number(m_config.serverPort)
                                                           : QStringLiteral("default"))
                             .arg(m_config.useSsl ? QStringLiteral(", TLS") : QString(),
                                  ldapErrorName(code), meaning);
}

bool LoginCheck::bindForSearch()
{
    const QString bindDn = formBindDn();
    const QString bindPassword = m_configuredPassword ? m_config.bindUserPassword : m_password;
    if (!allowNextStep())
        return false;
    if (!m_ldap.initialize(m_config.serverAddress, bindDn, bindPassword, m_config.serverPort,
                           m_config.useSsl)) {
        noteBindFailure(bindDn, bindPassword);
        qCDebug(lcHuxLdap).nospace()
            << "Unable to bind as " << bindDn << " to server " << m_config.serverAddress;
        return false;
    }
    return true;
}

bool LoginCheck::findUser()
{
    const QString filter = searchFilter();
    const QString attribute = m_config.userGroups.isEmpty() ? NoAttributes : MemberOf;
    if (!allowNextStep())
        return false;
    bool complete = false;
    const QList<huxLdap::huxLdapEntry> found =
        m_ldap.search(m_config.userBaseDn, filter, { attribute }, true, &complete);
    if (!complete)
        m_directoryFailure =
            QStringLiteral("searching under %1 failed with %2")
                .arg(m_config.userBaseDn, ldapErrorName(huxWinLdap::LdapGetLastError()));
    if (found.size() != 1) {
        qCDebug(lcHuxLdap).nospace()
            << "Unable to find user under " << m_config.userBaseDn << " with filter " << filter;
        return false;
    }
    m_user = found.first();
    qCDebug(lcHuxLdap) << "LDAP: Found user, verifying..." << huxLdap::ldapResultToString(found);
    return true;
}

QString LoginCheck::matchingGroup() const
{
    if (m_config.userGroups.isEmpty())
        return QString();
    const QString group =
        firstMatchingGroup(m_config.userGroups, membershipNames(m_user.attributes.value(MemberOf)));
    if (!group.isNull())
        qCDebug(lcHuxLdap) << "User:" << m_user.dn << " found in group:" << group;
    return group;
}

// The first bind proved the password only when it was made with the user's
// own DN and typed password; otherwise bind again as the user.
bool LoginCheck::proveUserPassword()
{
    if (!m_serviceMode && !m_configuredPassword)
        return !m_user.dn.isNull();
    if (m_user.dn.isEmpty() || !allowNextStep())
        return false;
    const bool proved = m_ldap.initialize(m_config.serverAddress, m_user.dn, m_password,
                                          m_config.serverPort, m_config.useSsl);
    if (!proved)
        noteBindFailure(m_user.dn, m_password);
    m_ldap.uninitialize();
    return proved;
}

} // namespace

class huxLdapUserVerifierPrivate
{
public:
    Configuration configuration;
    QString matchingGroup;
    QString directoryFailure;
};

huxLdapUserVerifier::huxLdapUserVerifier()
    : d_ptr(new huxLdapUserVerifierPrivate)
{ }

huxLdapUserVerifier::~huxLdapUserVerifier() = default;

#define HUX_VERIFIER_PROPERTY(Type, getter, setter, field)                                         \
    Type huxLdapUserVerifier::getter() const                                                       \
    {                                                                                              \
        Q_D(const huxLdapUserVerifier);                                                            \
        return d->configuration.field;                                                             \
    }                                                                                              \
    void huxLdapUserVerifier::setter(const Type &value)                                            \
    {                                                                                              \
        Q_D(huxLdapUserVerifier);                                                                  \
        d->configuration.field = value;                                                            \
    }

HUX_VERIFIER_PROPERTY(QString, serverAddress, setServerAddress, serverAddress)
HUX_VERIFIER_PROPERTY(QString, baseDn, setBaseDn, baseDn)
HUX_VERIFIER_PROPERTY(QString, userBaseDn, setUserBaseDn, userBaseDn)
HUX_VERIFIER_PROPERTY(QString, bindUserDn, setBindUserDn, bindUserDn)
HUX_VERIFIER_PROPERTY(QString, bindUserPassword, setBindUserPassword, bindUserPassword)
HUX_VERIFIER_PROPERTY(QString, uidAttribute, setUidAttribute, uidAttribute)
HUX_VERIFIER_PROPERTY(QString, additionalFilter, setAdditionalFilter, additionalFilter)
HUX_VERIFIER_PROPERTY(QStringList, userGroups, setUserGroups, userGroups)
#undef HUX_VERIFIER_PROPERTY

int huxLdapUserVerifier::serverPort() const
{
    Q_D(const huxLdapUserVerifier);
    return d->configuration.serverPort;
}

void huxLdapUserVerifier::setServerPort(int serverPort)
{
    Q_D(huxLdapUserVerifier);
    d->configuration.serverPort = serverPort;
}

bool huxLdapUserVerifier::useLdapSSL() const
{
    Q_D(const huxLdapUserVerifier);
    return d->configuration.useSsl;
}

void huxLdapUserVerifier::setUseLdapSSL(bool useLdapSsl)
{
    Q_D(huxLdapUserVerifier);
    d->configuration.useSsl = useLdapSsl;
}

QString huxLdapUserVerifier::matchingGroup() const
{
    Q_D(const huxLdapUserVerifier);
    return d->matchingGroup;
}

QString huxLdapUserVerifier::directoryFailure() const
{
    Q_D(const huxLdapUserVerifier);
    return d->directoryFailure;
}

int huxLdapUserVerifier::verify(const QString &login, const QString &password)
{
    Q_D(huxLdapUserVerifier);
    if (login.isEmpty()) {
        qCDebug(lcHuxLdap) << "uid is empty, returning";
        return VerifyEmptyLogin;
    }
    d->matchingGroup = QString();
    d->directoryFailure = QString();
    if (!isComplete(d->configuration)) {
        qCDebug(lcHuxLdap) << "server name or uid attribute empty, returning";
        return VerifyNotConfigured;
    }
    LoginCheck check(d->configuration, login, password);
    if (!check.bindForSearch() || !check.findUser()) {
        d->directoryFailure = check.directoryFailure();
        return VerifyFailed;
    }
    d->matchingGroup = check.matchingGroup();
    check.disconnect();
    if (!check.proveUserPassword()) {
        d->directoryFailure = check.directoryFailure();
        return VerifyFailed;
    }
    if (d->configuration.userGroups.isEmpty() || !d->matchingGroup.isNull())
        return VerifyOk;
    qCWarning(lcHuxLdap) << "User was found but is not member of any authorized group.";
    return VerifyNotInGroup;
}
