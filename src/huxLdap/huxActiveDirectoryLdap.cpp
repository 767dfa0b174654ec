#include "huxActiveDirectoryLdap.h"

#include "huxLdap.h"
#include "huxLdapLogging.h"
#include "huxLdapSyntax.h"

#include <memory>

namespace {

const QString MemberOf = QStringLiteral("memberOf");

} // namespace

class huxActiveDirectoryLdapPrivate
{
public:
    bool hasConnection() const;
    // The DN of the group with that cn under the base DN, or null.
    QString groupDn(const QString &groupName) const;

    QString baseDn;
    huxLdap::Transport transport = huxLdap::StartTls;
    QString caCertificateFile;
    bool allowPlainConnection = false;
    std::unique_ptr<huxLdap> connection;
};

bool huxActiveDirectoryLdapPrivate::hasConnection() const
{
    if (!connection)
        qCWarning(lcHuxLdap) << "Cannot search; invalid connection";
    return bool(connection);
}

QString huxActiveDirectoryLdapPrivate::groupDn(const QString &groupName) const
{
    const QString filter = QStringLiteral("(&(objectCategory=group)(cn=%1))")
                               .arg(huxLdapSyntax::filterValue(groupName));
    const QList<huxLdap::huxLdapEntry> groups =
        connection->search(baseDn, filter, { QStringLiteral("cn") }, true);
    if (groups.isEmpty()) {
        qCWarning(lcHuxLdap) << "Group" << groupName << "not found";
        return QString();
    }
    return groups.first().dn;
}

huxActiveDirectoryLdap::huxActiveDirectoryLdap()
    : d_ptr(new huxActiveDirectoryLdapPrivate)
{ }

huxActiveDirectoryLdap::~huxActiveDirectoryLdap() = default;

bool huxActiveDirectoryLdap::connectToServer(const QString &server, const QString &bindDn,
                                             const QString &password)
{
    Q_D(huxActiveDirectoryLdap);
    d->connection = std::make_unique<huxLdap>();
    d->connection->setCaCertificateFile(d->caCertificateFile);
    d->connection->setAllowPlainConnection(d->allowPlainConnection);
    if (!d->connection->initialize(server, bindDn, password, -1, d->transport)) {
        qCWarning(lcHuxLdap) << "Failed to connect to server" << server;
        return false;
    }
    return true;
}

huxLdap::Transport huxActiveDirectoryLdap::transport() const
{
    Q_D(const huxActiveDirectoryLdap);
    return d->transport;
}

void huxActiveDirectoryLdap::setTransport(huxLdap::Transport transport)
{
    Q_D(huxActiveDirectoryLdap);
    d->transport = transport;
}

QString huxActiveDirectoryLdap::caCertificateFile() const
{
    Q_D(const huxActiveDirectoryLdap);
    return d->caCertificateFile;
}

void huxActiveDirectoryLdap::setCaCertificateFile(const QString &caCertificateFile)
{
    Q_D(huxActiveDirectoryLdap);
    d->caCertificateFile = caCertificateFile;
}

bool huxActiveDirectoryLdap::allowPlainConnection() const
{
    Q_D(const huxActiveDirectoryLdap);
    return d->allowPlainConnection;
}

void huxActiveDirectoryLdap::setAllowPlainConnection(bool allow)
{
    Q_D(huxActiveDirectoryLdap);
    d->allowPlainConnection = allow;
}

QString huxActiveDirectoryLdap::baseDn() const
{
    Q_D(const huxActiveDirectoryLdap);
    return d->baseDn;
}

void huxActiveDirectoryLdap::setBaseDn(const QString &baseDn)
{
    Q_D(huxActiveDirectoryLdap);
    d->baseDn = baseDn;
}

QString huxActiveDirectoryLdap::domainName() const
{
    qCWarning(lcHuxLdap) << "Not implemented";
    return QString();
}

QStringList huxActiveDirectoryLdap::groupsForUser(const QString &userDn) const
{
    Q_D(const huxActiveDirectoryLdap);
    if (!d->hasConnection())
        return {};
    const QList<huxLdap::huxLdapEntry> users = d->connection->search(
        userDn, QStringLiteral("(&(objectCategory=user))"), { MemberOf }, true);
    if (users.isEmpty()) {
        qCWarning(lcHuxLdap) << "User" << userDn << "not found";
        return {};
    }
    QStringList groups;
    for (const QByteArray &group : users.first().attributes.value(MemberOf))
        groups.append(QString::fromUtf8(group));
    return groups;
}

bool huxActiveDirectoryLdap::isMemberOfGroup(const QString &userDn, const QString &groupName)
{
    Q_D(huxActiveDirectoryLdap);
    if (!d->hasConnection())
        return false;
    const QString groupDn = d->groupDn(groupName);
    if (groupDn.isNull())
        return false;
    const QString filter = QStringLiteral("(&(objectCategory=user)(memberOf=%1))")
                               .arg(huxLdapSyntax::filterValue(groupDn));
    return !d->connection->search(userDn, filter, { QStringLiteral("cn") }, true).isEmpty();
}

QStringList huxActiveDirectoryLdap::usersInGroup(const QString &groupName,
                                                 bool includeDisabledAccounts, bool *ok) const
{
    Q_D(const huxActiveDirectoryLdap);
    if (ok)
        *ok = false;
    if (!d->hasConnection())
        return {};
    const QString groupDn = d->groupDn(groupName);
    if (groupDn.isNull())
        return {};
    // Active Directory's bitwise-AND rule: leave out accounts with the disabled bit (2)
    const QString enabledOnly = includeDisabledAccounts
        ? QString()
        : QStringLiteral("(!(userAccountControl:1.2.840.113556.1.4.803:=2))");
    // both markers filled in one pass: a "%2" inside the DN stays as it is
    const QString filter = QStringLiteral("(&(objectCategory=user)(memberOf=%1)%2)")
                               .arg(huxLdapSyntax::filterValue(groupDn), enabledOnly);
    QStringList users;
    bool complete = false;
    const QList<huxLdap::huxLdapEntry> entries = d->connection->search(
        d->baseDn, filter, { QStringLiteral("sAMAccountName"), QStringLiteral("name") }, true,
        &complete);
    if (!complete) {
        qCWarning(lcHuxLdap) << "Members of group" << groupName << "could not all be read";
        return {};
    }
    for (const huxLdap::huxLdapEntry &entry : entries)
        users.append(entry.dn);
    if (ok)
        *ok = true;
    return users;
}
