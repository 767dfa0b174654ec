#include "huxActiveDirectoryLookup.h"

#include "huxLdap.h"
#include "huxLdapLogging.h"
#include "huxLdapSyntax.h"
#include "huxNetApiBackend.h"
#include "huxNetApiStatusNames.h"

using namespace huxNetApi;

namespace {

using ListCall = Status (Backend::*)(const QString &, const QString &, QStringList *);

// Runs one list call for the name and appends what it returned. A status that
// only says the name does not exist is left to the caller's summary warning.
bool appendListed(const QString &server, const QString &name, ListCall call,
                  QList<Status> silentStatuses, const char *callName, QStringList *names)
{
    const Status status = (backend().*call)(server, name, names);
    if (status != NERR_Success && !silentStatuses.contains(status))
        qCWarning(lcHuxLdap) << callName << "failed for" << name << netApiStatusName(status);
    return status == NERR_Success;
}

// The domain's directory base: "example.com" gives "DC=example,DC=com".
QString namingContextOf(const QString &dnsDomain)
{
    QStringList components;
    for (const QString &label : dnsDomain.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        components.append(QStringLiteral("DC=") + huxLdap::ldapEscape(label));
    return components.join(QLatin1Char(','));
}

// The distinguished name of the account ("DOMAIN\\login" or "login") as the
// domain's directory knows it: a search of its domain controller, bound with
// the current credentials, for the one entry with that account name. Null
// when the controller, the bind or a single entry cannot be had.
QString directoryDnOf(const QString &account)
{
    const QString login = account.mid(account.lastIndexOf(QLatin1Char('\\')) + 1);
    QString domain;
    QString controller;
    if (login.isEmpty() || !backend().computerDnsDomain(&domain) || domain.isEmpty()
        || backend().dsGetDcName(domain, &controller) != NERR_Success)
        return QString();
    while (controller.startsWith(QLatin1Char('\\')))
        controller.remove(0, 1);
    huxLdap directory;
    if (!directory.initialize(controller, QString(), QString()))
        return QString();
    bool complete = false;
    const QList<huxLdap::huxLdapEntry> found = directory.search(
        namingContextOf(domain),
        QStringLiteral("(sAMAccountName=%1)").arg(huxLdapSyntax::filterValue(login)),
        { QStringLiteral("1.1") }, true, &complete);
    if (!complete || found.size() != 1) {
        qCWarning(lcHuxLdap) << "Account" << login << "not found once in the directory of"
                             << controller;
        return QString();
    }
    return found.first().dn;
}

} // namespace

class huxActiveDirectoryLookupPrivate
{
public:
    QString domainControllerName;
};

huxActiveDirectoryLookup::huxActiveDirectoryLookup()
    : d_ptr(new huxActiveDirectoryLookupPrivate)
{
    Q_D(huxActiveDirectoryLookup);
    d->domainControllerName = domainControllerName();
}

huxActiveDirectoryLookup::~huxActiveDirectoryLookup() = default;

QString huxActiveDirectoryLookup::domainName() const
{
    QString domain;
    if (!backend().computerDnsDomain(&domain)) {
        qCWarning(lcHuxLdap) << "GetComputerNameEx failed";
        return QString();
    }
    return domain;
}

QString huxActiveDirectoryLookup::domainControllerName() const
{
    const QString domain = domainName();
    QString controller;
    const Status status = backend().dsGetDcName(domain, &controller);
    if (status != NERR_Success) {
        qCWarning(lcHuxLdap) << "DsGetDcNameW failed for" << domain << netApiStatusName(status);
        return QString();
    }
    return controller;
}

QString huxActiveDirectoryLookup::currentUserName(bool distinguished)
{
    QString name;
    if (backend().userName(distinguished ? NameFormat::FullyQualifiedDN : NameFormat::DnsDomain,
                           &name))
        return name;
    // a back-end without a directory of its own (Samba's) knows the account
    // name only: the domain's directory knows its distinguished name
    if (distinguished && backend().userName(NameFormat::DnsDomain, &name)) {
        name = directoryDnOf(name);
        if (!name.isNull())
            return name;
    }
    qCWarning(lcHuxLdap) << "GetUserNameExW failed";
    return QString();
}

QStringList huxActiveDirectoryLookup::allGroups() const
{
    Q_D(const huxActiveDirectoryLookup);
    QStringList local, global;
    if (backend().localGroupEnum(d->domainControllerName, &local) != NERR_Success)
        local.clear();
    if (backend().groupEnum(d->domainControllerName, &global) != NERR_Success)
        global.clear();
    return local + global;
}

QStringList huxActiveDirectoryLookup::groupsForUser(const QString &accountName) const
{
    Q_D(const huxActiveDirectoryLookup);
    QStringList local, global;
    const bool localFound =
        appendListed(d->domainControllerName, accountName, &Backend::userGetLocalGroups,
                     { NERR_UserNotFound }, "NetUserGetLocalGroups", &local);
    const bool globalFound =
        appendListed(d->domainControllerName, accountName, &Backend::userGetGroups,
                     { NERR_UserNotFound }, "NetUserGetGroups", &global);
    if (!localFound && !globalFound)
        qCWarning(lcHuxLdap) << "User was not found in Windows server" << accountName;
    return (localFound ? local : QStringList()) + (globalFound ? global : QStringList());
}

bool huxActiveDirectoryLookup::isMemberOfGroup(const QString &accountName, const QString &groupName)
{
    return groupsForUser(accountName).contains(groupName, Qt::CaseSensitive);
}

QStringList huxActiveDirectoryLookup::usersInGroup(const QString &groupName) const
{
    Q_D(const huxActiveDirectoryLookup);
    QStringList local, global;
    const QList<Status> groupMissing { ERROR_NO_SUCH_ALIAS, NERR_GroupNotFound };
    const bool localFound =
        appendListed(d->domainControllerName, groupName, &Backend::localGroupGetMembers,
                     groupMissing, "NetLocalGroupGetMembers", &local);
    const bool globalFound =
        appendListed(d->domainControllerName, groupName, &Backend::groupGetUsers, groupMissing,
                     "NetGroupGetUsers", &global);
    if (!localFound && !globalFound)
        qCWarning(lcHuxLdap) << "Group was not found in Windows server" << groupName;
    return (localFound ? local : QStringList()) + (globalFound ? global : QStringList());
}

huxActiveDirectoryLookup::UserInfo
huxActiveDirectoryLookup::userInfoFromUserId(const QString &accountName)
{
    Q_D(huxActiveDirectoryLookup);
    UserInfo23 record;
    const Status status = backend().userGetInfo(d->domainControllerName, accountName, &record);
    if (status != NERR_Success) {
        qCWarning(lcHuxLdap) << "NetUserGetInfo failed for" << accountName
                             << netApiStatusName(status);
        return UserInfo();
    }
    UserInfo info;
    info.name = record.name;
    info.fullName = record.fullName;
    info.sid = record.sid;
    info.disabled = (record.flags & UF_ACCOUNTDISABLE) != 0;
    return info;
}
