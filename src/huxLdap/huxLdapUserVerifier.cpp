#include "huxLdapUserVerifier.h"

#include "huxLdap.h"
#include "huxLdapLogging.h"
#include "huxLdapSyntax.h"

#include <QDeadlineTimer>

namespace {

const QString LoginMarker = QStringLiteral("$login");
const QString MemberOf = QStringLiteral("memberOf");
const QString NoAttributes = QStringLiteral("1.1");

const QString WrongCredentials = QStringLiteral("the user name or password is wrong");

struct Configuration
{
    QString serverAddress;
    int serverPort = -1;
    huxLdap::Transport transport = huxLdap::StartTls;
    QString caCertificateFile;
    bool allowPlainConnection = false;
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
    //! Why the step that returned false failed, as huxLdapUserVerifier::failureText() tells it.
    QString failure() const { return m_failure; }

private:
    QString formBindDn() const;
    QString searchFilter() const;
    bool allowNextStep();
    bool connect(const QString &bindDn, const QString &password);
    //! Why a bind failed; credentials the user typed are "wrong", configured ones "refused".
    QString bindFailure(bool withConfiguredPassword) const;

    const Configuration m_config;
    const QString m_password; //!< as typed
    const QString m_login; //!< trimmed
    const bool m_serviceMode;
    //! The first bind was made with a configured password, so it proved nothing of the user's.
    const bool m_configuredPassword;
    const QDeadlineTimer m_deadline;
    huxLdap m_ldap;
    huxLdap::huxLdapEntry m_user;
    QString m_failure;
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
        m_failure = QStringLiteral("the directory cannot be reached: no answer within %1 ms")
                        .arg(huxLdapUserVerifier::VerifyTimeoutMs);
        return false;
    }
    m_ldap.setTimeout(int(left));
    return true;
}

bool LoginCheck::connect(const QString &bindDn, const QString &password)
{
    m_ldap.setCaCertificateFile(m_config.caCertificateFile);
    m_ldap.setAllowPlainConnection(m_config.allowPlainConnection);
    return m_ldap.initialize(m_config.serverAddress, bindDn, password, m_config.serverPort,
                             m_config.transport);
}

QString LoginCheck::bindFailure(bool withConfiguredPassword) const
{
    if (m_ldap.error() != huxLdap::InvalidCredentials)
        return m_ldap.errorString();
    return withConfiguredPassword ? QStringLiteral("the directory refused the configured bind user")
                                  : WrongCredentials;
}

bool LoginCheck::bindForSearch()
{
    const QString bindDn = formBindDn();
    const QString bindPassword = m_configuredPassword ? m_config.bindUserPassword : m_password;
    const bool bound = allowNextStep() && connect(bindDn, bindPassword);
    if (!bound) {
        if (m_failure.isEmpty())
            m_failure = bindFailure(m_configuredPassword);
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
    const bool searched = allowNextStep();
    const QList<huxLdap::huxLdapEntry> found = searched
        ? m_ldap.search(m_config.userBaseDn, filter, { attribute }, true)
        : QList<huxLdap::huxLdapEntry>();
    if (found.size() != 1) {
        if (searched)
            m_failure =
                m_ldap.error() == huxLdap::NoError ? WrongCredentials : m_ldap.errorString();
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
    if (!m_serviceMode && !m_configuredPassword) {
        if (m_user.dn.isNull())
            m_failure = WrongCredentials;
        return !m_user.dn.isNull();
    }
    bool proved = false;
    if (m_user.dn.isEmpty())
        m_failure = WrongCredentials;
    else if (allowNextStep()) {
        proved = connect(m_user.dn, m_password);
        if (!proved)
            m_failure = bindFailure(false);
    }
    m_ldap.uninitialize();
    return proved;
}

} // namespace

class huxLdapUserVerifierPrivate
{
public:
    Configuration configuration;
    QString matchingGroup;
    QString failureText;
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
HUX_VERIFIER_PROPERTY(QString, caCertificateFile, setCaCertificateFile, caCertificateFile)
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

huxLdap::Transport huxLdapUserVerifier::transport() const
{
    Q_D(const huxLdapUserVerifier);
    return d->configuration.transport;
}

void huxLdapUserVerifier::setTransport(huxLdap::Transport transport)
{
    Q_D(huxLdapUserVerifier);
    d->configuration.transport = transport;
}

bool huxLdapUserVerifier::useLdapSSL() const
{
    return transport() == huxLdap::Ldaps;
}

void huxLdapUserVerifier::setUseLdapSSL(bool useLdapSsl)
{
    setTransport(useLdapSsl ? huxLdap::Ldaps : huxLdap::StartTls);
}

bool huxLdapUserVerifier::allowPlainConnection() const
{
    Q_D(const huxLdapUserVerifier);
    return d->configuration.allowPlainConnection;
}

void huxLdapUserVerifier::setAllowPlainConnection(bool allow)
{
    Q_D(huxLdapUserVerifier);
    d->configuration.allowPlainConnection = allow;
}

QString huxLdapUserVerifier::matchingGroup() const
{
    Q_D(const huxLdapUserVerifier);
    return d->matchingGroup;
}

QString huxLdapUserVerifier::failureText() const
{
    Q_D(const huxLdapUserVerifier);
    return d->failureText;
}

int huxLdapUserVerifier::verify(const QString &login, const QString &password)
{
    Q_D(huxLdapUserVerifier);
    if (login.isEmpty()) {
        qCDebug(lcHuxLdap) << "uid is empty, returning";
        d->failureText = QStringLiteral("the user name is empty");
        return VerifyEmptyLogin;
    }
    d->matchingGroup = QString();
    if (!isComplete(d->configuration)) {
        qCDebug(lcHuxLdap) << "server name or uid attribute empty, returning";
        d->failureText = d->configuration.serverAddress.isEmpty()
            ? QStringLiteral("the directory login is not configured: no server address")
            : QStringLiteral("the directory login is not configured: no uid attribute");
        return VerifyNotConfigured;
    }
    LoginCheck check(d->configuration, login, password);
    if (!check.bindForSearch() || !check.findUser()) {
        d->failureText = check.failure();
        return VerifyFailed;
    }
    d->matchingGroup = check.matchingGroup();
    check.disconnect();
    if (!check.proveUserPassword()) {
        d->failureText = check.failure();
        return VerifyFailed;
    }
    if (d->configuration.userGroups.isEmpty() || !d->matchingGroup.isNull()) {
        d->failureText.clear();
        return VerifyOk;
    }
    qCWarning(lcHuxLdap) << "User was found but is not member of any authorized group.";
    d->failureText = QStringLiteral("the user is not a member of an authorized group");
    return VerifyNotInGroup;
}
