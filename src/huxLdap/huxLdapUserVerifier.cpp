#include "huxLdapUserVerifier.h"

#include "huxLdap.h"
#include "huxLdapLogging.h"
#include "huxLdapSyntax.h"

#include <QDeadlineTimer>

namespace {

const QString LoginMarker = QStringLiteral("$login");
const QString MemberOf = QStringLiteral("memberOf");
const QString NoAttributes = QStringLiteral("1.1");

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

// Gives the next step of a verify what is left of the whole check's time;
// false when nothing is left.
bool allowNextStep(huxLdap *ldap, const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0) {
        qCWarning(lcHuxLdap) << "LDAP login check found no answer within"
                             << huxLdapUserVerifier::VerifyTimeoutMs << "ms";
        return false;
    }
    ldap->setTimeout(int(left));
    return true;
}

QString firstMatchingGroup(const QStringList &authorizedGroups, const QStringList &memberships)
{
    for (const QString &group : authorizedGroups) {
        if (memberships.contains(group, Qt::CaseInsensitive))
            return group;
    }
    return QString();
}

} // namespace

class huxLdapUserVerifierPrivate
{
public:
    Configuration configuration;
    QString matchingGroup;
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

int huxLdapUserVerifier::verify(const QString &login, const QString &password)
{
    Q_D(huxLdapUserVerifier);
    if (login.isEmpty()) {
        qCDebug(lcHuxLdap) << "uid is empty, returning";
        return VerifyEmptyLogin;
    }
    Configuration config = d->configuration;
    config.bindUserDn = config.bindUserDn.trimmed();
    config.bindUserPassword = config.bindUserPassword.trimmed();
    d->matchingGroup = QString();

    if (config.serverAddress.isEmpty() || config.uidAttribute.isEmpty()) {
        qCDebug(lcHuxLdap) << "server name or uid attribute empty, returning";
        return VerifyNotConfigured;
    }
    if (config.userBaseDn.isEmpty())
        config.userBaseDn = config.baseDn;

    // The login goes into the DN escaped for DNs and into the filter escaped
    // for filters; the password is used exactly as typed.
    const QString trimmedLogin = login.trimmed();
    const QString dnLogin = huxLdap::ldapEscape(trimmedLogin);
    const bool serviceMode =
        !config.bindUserDn.isEmpty() && !config.bindUserDn.contains(LoginMarker);
    QString bindDn = config.bindUserDn;
    if (bindDn.isEmpty()) {
        bindDn = huxLdap::ldapEscape(config.uidAttribute) + QLatin1Char('=') + dnLogin;
        if (!config.userBaseDn.isEmpty())
            bindDn += QLatin1Char(',') + config.userBaseDn;
    } else if (!serviceMode) {
        bindDn.replace(LoginMarker, dnLogin);
    }
    const bool configuredPassword = !config.bindUserPassword.isEmpty();
    const QString bindPassword = configuredPassword ? config.bindUserPassword : password;

    // one bound for the whole check, however its time falls on the steps
    const QDeadlineTimer deadline(VerifyTimeoutMs);
    huxLdap ldap;
    if (!allowNextStep(&ldap, deadline)
        || !ldap.initialize(config.serverAddress, bindDn, bindPassword, config.serverPort,
                            config.useSsl)) {
        qCDebug(lcHuxLdap).nospace()
            << "Unable to bind as " << bindDn << " to server " << config.serverAddress;
        return VerifyFailed;
    }

    const bool groupsConfigured = !config.userGroups.isEmpty();
    QString filter = QStringLiteral("(&(") + config.uidAttribute + QLatin1Char('=')
        + huxLdapSyntax::filterValue(trimmedLogin) + QLatin1Char(')');
    if (!config.additionalFilter.isEmpty())
        filter += QLatin1Char('(') + config.additionalFilter + QLatin1Char(')');
    filter += QLatin1Char(')');
    const QList<huxLdap::huxLdapEntry> found = allowNextStep(&ldap, deadline)
        ? ldap.search(config.userBaseDn, filter, { groupsConfigured ? MemberOf : NoAttributes },
                      true)
        : QList<huxLdap::huxLdapEntry>();
    if (found.size() != 1) {
        qCDebug(lcHuxLdap).nospace()
            << "Unable to find user under " << config.userBaseDn << " with filter " << filter;
        return VerifyFailed;
    }
    const QString foundDn = found.first().dn;
    qCDebug(lcHuxLdap) << "LDAP: Found user, verifying..." << huxLdap::ldapResultToString(found);

    if (groupsConfigured) {
        d->matchingGroup = firstMatchingGroup(
            config.userGroups, membershipNames(found.first().attributes.value(MemberOf)));
        if (!d->matchingGroup.isNull())
            qCDebug(lcHuxLdap) << "User:" << foundDn << " found in group:" << d->matchingGroup;
    }
    ldap.uninitialize();

    // The first bind proved the password only when it was made with the
    // user's own DN and typed password; otherwise bind again as the user.
    bool proved = false;
    if (serviceMode || configuredPassword) {
        proved = !foundDn.isEmpty() && allowNextStep(&ldap, deadline)
            && ldap.initialize(config.serverAddress, foundDn, password, config.serverPort,
                               config.useSsl);
        ldap.uninitialize();
    } else {
        proved = !foundDn.isNull();
    }

    if (!proved)
        return VerifyFailed;
    if (!groupsConfigured || !d->matchingGroup.isNull())
        return VerifyOk;
    qCWarning(lcHuxLdap) << "User was found but is not member of any authorized group.";
    return VerifyNotInGroup;
}
