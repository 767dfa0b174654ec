#include "huxActiveDirectoryLookup.h"

#include "huxLdapLogging.h"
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
    if (!backend().userName(distinguished ? NameFormat::FullyQualifiedDN : NameFormat::DnsDomain,
                            &name)) {
        qCWarning(lcHuxLdap) << "GetUserNameExW failed";
        return QString();
    }
    return name;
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
