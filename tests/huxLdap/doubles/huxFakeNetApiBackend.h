#pragma once

#include "huxNetApiBackend.h"

#include <QHash>

// A scripted network management back-end: names and statuses per call and
// argument, and the server names the calls were given.
class huxFakeNetApiBackend : public huxNetApi::Backend
{
public:
    struct Answer
    {
        huxNetApi::Status status = huxNetApi::NERR_Success;
        QStringList names;
    };

    bool computerDnsDomain(QString *domain) override
    {
        *domain = dnsDomain;
        return !dnsDomain.isNull();
    }
    bool userName(huxNetApi::NameFormat format, QString *name) override
    {
        *name = format == huxNetApi::NameFormat::FullyQualifiedDN ? currentUserDn : currentUser;
        return !name->isNull();
    }
    huxNetApi::Status dsGetDcName(const QString &, QString *controller) override
    {
        *controller = controllerName;
        return controllerStatus;
    }
    huxNetApi::Status localGroupEnum(const QString &server, QStringList *groups) override
    {
        return answer(localGroups, server, groups);
    }
    huxNetApi::Status groupEnum(const QString &server, QStringList *groups) override
    {
        return answer(globalGroups, server, groups);
    }
    huxNetApi::Status userGetLocalGroups(const QString &server, const QString &account,
                                         QStringList *groups) override
    {
        return answer(localGroupsOfUser, server, account, groups);
    }
    huxNetApi::Status userGetGroups(const QString &server, const QString &account,
                                    QStringList *groups) override
    {
        return answer(globalGroupsOfUser, server, account, groups);
    }
    huxNetApi::Status localGroupGetMembers(const QString &server, const QString &group,
                                           QStringList *members) override
    {
        return answer(localGroupMembers, server, group, members);
    }
    huxNetApi::Status groupGetUsers(const QString &server, const QString &group,
                                    QStringList *users) override
    {
        return answer(globalGroupUsers, server, group, users);
    }
    huxNetApi::Status userGetInfo(const QString &server, const QString &account,
                                  huxNetApi::UserInfo23 *info) override
    {
        servers.append(server);
        if (!userInfos.contains(account))
            return huxNetApi::NERR_UserNotFound;
        *info = userInfos.value(account);
        return huxNetApi::NERR_Success;
    }

    QString dnsDomain = QStringLiteral("example.com");
    QString currentUser; // "domain\\account"; null: the call fails
    QString currentUserDn; // null: the call fails, as on Samba's back-end
    QString controllerName = QStringLiteral("\\\\dc1.example.com");
    huxNetApi::Status controllerStatus = huxNetApi::NERR_Success;
    // keyed by account or group name; a missing key answers "not found"
    Answer localGroups;
    Answer globalGroups;
    QHash<QString, Answer> localGroupsOfUser;
    QHash<QString, Answer> globalGroupsOfUser;
    QHash<QString, Answer> localGroupMembers;
    QHash<QString, Answer> globalGroupUsers;
    QHash<QString, huxNetApi::UserInfo23> userInfos;
    QStringList servers;

private:
    huxNetApi::Status answer(const Answer &given, const QString &server, QStringList *names)
    {
        servers.append(server);
        if (given.status == huxNetApi::NERR_Success)
            *names += given.names;
        return given.status;
    }
    huxNetApi::Status answer(const QHash<QString, Answer> &table, const QString &server,
                             const QString &name, QStringList *names)
    {
        const bool isGroupTable = &table == &localGroupMembers || &table == &globalGroupUsers;
        const Answer missing { isGroupTable
                                   ? (&table == &localGroupMembers ? huxNetApi::ERROR_NO_SUCH_ALIAS
                                                                   : huxNetApi::NERR_GroupNotFound)
                                   : huxNetApi::NERR_UserNotFound,
                               {} };
        return answer(table.value(name, missing), server, names);
    }
};
