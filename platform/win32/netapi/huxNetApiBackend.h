// The Windows network management, directory service and security calls the
// domain look-up makes, behind one interface: Samba's libnetapi where it can
// be set up, otherwise a back-end on which every call fails. Results are Qt
// values; statuses are the Windows NET_API_STATUS numbers.
#pragma once

#include "huxNetApi_export.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace huxNetApi {

using Status = quint32;

constexpr Status NERR_Success = 0;
constexpr Status ERROR_ACCESS_DENIED = 5;
constexpr Status ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr Status ERROR_NOT_SUPPORTED = 50;
constexpr Status ERROR_BAD_NETPATH = 53;
constexpr Status ERROR_INVALID_NAME = 123;
constexpr Status ERROR_INVALID_LEVEL = 124;
constexpr Status ERROR_MORE_DATA = 234;
constexpr Status ERROR_NO_SUCH_ALIAS = 1376;
constexpr Status NERR_InternalError = 2140;
constexpr Status NERR_GroupNotFound = 2220;
constexpr Status NERR_UserNotFound = 2221;
constexpr Status NERR_InvalidComputer = 2351;
constexpr Status NERR_DCNotFound = 2453;

constexpr quint32 UF_ACCOUNTDISABLE = 0x0002;

// The account record of level 23: name, full name, flags and the SID, here
// already in its text form (null when it could not be converted).
struct UserInfo23
{
    QString name;
    QString fullName;
    quint32 flags = 0;
    QString sid;
};

enum class NameFormat { FullyQualifiedDN = 1, DnsDomain = 12 };

class HUXNETAPI_EXPORT Backend
{
public:
    virtual ~Backend();

    // GetComputerNameEx(ComputerNameDnsDomain): false on failure.
    virtual bool computerDnsDomain(QString *domain) = 0;
    // GetUserNameEx for the calling thread's user: false on failure.
    virtual bool userName(NameFormat format, QString *name) = 0;
    // DsGetDcName for the domain: the controller's name ("\\dc1...").
    virtual Status dsGetDcName(const QString &domain, QString *controller) = 0;

    // The list calls read one batch of every entry (level 0, or 1 for the
    // members of a local group, of which only the names are kept). An empty
    // server name is the local computer.
    virtual Status localGroupEnum(const QString &server, QStringList *groups) = 0;
    virtual Status groupEnum(const QString &server, QStringList *groups) = 0;
    virtual Status userGetLocalGroups(const QString &server, const QString &account,
                                      QStringList *groups) = 0;
    virtual Status userGetGroups(const QString &server, const QString &account,
                                 QStringList *groups) = 0;
    virtual Status localGroupGetMembers(const QString &server, const QString &group,
                                        QStringList *members) = 0;
    virtual Status groupGetUsers(const QString &server, const QString &group,
                                 QStringList *users) = 0;
    virtual Status userGetInfo(const QString &server, const QString &account, UserInfo23 *info) = 0;
};

// The process's back-end, chosen on first use: Samba's libnetapi when its
// context can be set up, otherwise one on which every call fails with
// ERROR_NOT_SUPPORTED. The choice is logged once.
HUXNETAPI_EXPORT Backend &backend();

// Puts a back-end in place of the chosen one (a host's own, or a test's);
// null goes back to choosing on the next use.
HUXNETAPI_EXPORT void setBackend(std::unique_ptr<Backend> replacement);

// How the Samba back-end is set up. Samba reads one configuration per
// process, when the first back-end is made.
struct SambaSettings
{
    QString configFile; // empty: Samba's own (/etc/samba/smb.conf)
    // null: the Kerberos ticket cache of the calling user, as Windows uses the
    // logged-on user; otherwise this account and password
    QString account;
    QString password;
};

// Null when libnetapi cannot be set up (no readable configuration).
HUXNETAPI_EXPORT std::unique_ptr<Backend> createSambaBackend(const SambaSettings &settings = {});
HUXNETAPI_EXPORT std::unique_ptr<Backend> createUnavailableBackend();

} // namespace huxNetApi
