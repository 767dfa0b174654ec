#pragma once

#include "huxLdap_export.h"

#include <QScopedPointer>
#include <QString>
#include <QStringList>

class huxActiveDirectoryLookupPrivate;

// User and group questions about the computer's Windows domain, answered
// through network management rather than LDAP. Users and groups are named by
// their account names. The domain controller is looked up once, when the
// object is made.
class HUXLDAP_EXPORT huxActiveDirectoryLookup
{
public:
    struct UserInfo
    {
        QString name;
        QString fullName;
        QString sid; // "S-1-...", null when it could not be converted
        bool disabled = false;
    };

    huxActiveDirectoryLookup();
    virtual ~huxActiveDirectoryLookup();

    QString domainName() const;
    QString domainControllerName() const; // looked up afresh on every call
    static QString currentUserName(bool distinguished);

    QStringList allGroups() const;
    QStringList groupsForUser(const QString &accountName) const;
    bool isMemberOfGroup(const QString &accountName, const QString &groupName);
    QStringList usersInGroup(const QString &groupName) const;
    UserInfo userInfoFromUserId(const QString &accountName);

private:
    Q_DISABLE_COPY(huxActiveDirectoryLookup)
    Q_DECLARE_PRIVATE(huxActiveDirectoryLookup)
    QScopedPointer<huxActiveDirectoryLookupPrivate> d_ptr;
};
