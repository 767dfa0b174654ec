// The network management back-end on Samba's libnetapi. It authenticates with
// the Kerberos ticket cache of the calling user, as the Windows calls use the
// logged-on user's credentials.
#include "huxNetApiBackend.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <cstdlib>
#include <stdbool.h>

#include <netapi.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

// Where libnetapi reads its configuration; exported by libsamba-util, which
// declares it in no public header.
extern "C" const char *set_dyn_CONFIGFILE(const char *newpath);

namespace huxNetApi {

namespace {

constexpr uint32_t MaxPreferredLength = uint32_t(-1);

// Samba names a missing account or group by the failed name look-up; Windows
// by the call's own "not found" status, which the callers know.
constexpr Status ERROR_NO_SUCH_USER = 1317;
constexpr Status ERROR_NO_SUCH_GROUP = 1319;
constexpr Status ERROR_NONE_MAPPED = 1332;

Status windowsStatus(Status status, Status notFound)
{
    const bool missing = status == ERROR_NONE_MAPPED || status == ERROR_NO_SUCH_USER
        || status == ERROR_NO_SUCH_GROUP;
    return missing && notFound != NERR_Success ? notFound : status;
}

// Samba takes server names without the leading backslashes of the Windows form;
// an empty name is the local computer.
QByteArray serverName(const QString &server)
{
    QString name = server;
    while (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    return name.toUtf8();
}

const char *orNull(const QByteArray &text)
{
    return text.isEmpty() ? nullptr : text.constData();
}

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Frees a buffer that libnetapi returned.
struct BufferOwner
{
    uint8_t *buffer = nullptr;
    ~BufferOwner()
    {
        if (buffer)
            NetApiBufferFree(buffer);
    }
};

QString loginName()
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : 16384));
    passwd record {};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString();
    return QString::fromUtf8(found->pw_name);
}

class SambaBackend : public Backend
{
public:
    explicit SambaBackend(libnetapi_ctx *context)
        : m_context(context)
    { }
    ~SambaBackend() override { libnetapi_free(m_context); }

    bool computerDnsDomain(QString *domain) override
    {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0)
            return false;
        addrinfo hints {};
        hints.ai_flags = AI_CANONNAME;
        addrinfo *info = nullptr;
        QString canonical = QString::fromUtf8(host);
        if (getaddrinfo(host, nullptr, &hints, &info) == 0 && info) {
            if (info->ai_canonname)
                canonical = QString::fromUtf8(info->ai_canonname);
            freeaddrinfo(info);
        }
        const int dot = canonical.indexOf(QLatin1Char('.'));
        *domain = dot < 0 ? QString(QLatin1String("")) : canonical.mid(dot + 1);
        return true;
    }

    bool userName(NameFormat format, QString *name) override
    {
        // no directory here: huxActiveDirectoryLookup asks the domain controller for a DN
        if (format != NameFormat::DnsDomain)
            return false;
        const QString login = loginName();
        if (login.isEmpty())
            return false;
        if (login.contains(QLatin1Char('\\'))) {
            *name = login; // a domain account as winbind names it
            return true;
        }
        QString domain;
        if (!computerDnsDomain(&domain) || domain.isEmpty())
            return false;
        *name = domain + QLatin1Char('\\') + login;
        return true;
    }

    Status dsGetDcName(const QString &domain, QString *controller) override
    {
        QMutexLocker lock(&m_mutex);
        DOMAIN_CONTROLLER_INFO *info = nullptr;
        const QByteArray domainName = domain.toUtf8();
        const Status status =
            Status(DsGetDcName(nullptr, domainName.constData(), nullptr, nullptr, 0, &info));
        if (status == NERR_Success && info)
            *controller = fromUtf8(info->domain_controller_name);
        if (info)
            NetApiBufferFree(info);
        return status;
    }

    Status localGroupEnum(const QString &server, QStringList *groups) override
    {
        return listNames(server, QString(), NERR_Success, &LOCALGROUP_INFO_0::lgrpi0_name, groups,
                         [](const char *host, const char *, uint8_t **buffer, uint32_t *read,
                            uint32_t *total, uint32_t *resume) {
                             return NetLocalGroupEnum(host, 0, buffer, MaxPreferredLength, read,
                                                      total, resume);
                         });
    }

    Status groupEnum(const QString &server, QStringList *groups) override
    {
        return listNames(server, QString(), NERR_Success, &GROUP_INFO_0::grpi0_name, groups,
                         [](const char *host, const char *, uint8_t **buffer, uint32_t *read,
                            uint32_t *total, uint32_t *resume) {
                             return NetGroupEnum(host, 0, buffer, MaxPreferredLength, read, total,
                                                 resume);
                         });
    }

    Status userGetLocalGroups(const QString &server, const QString &account,
                              QStringList *groups) override
    {
        return listNames(server, account, NERR_UserNotFound, &LOCALGROUP_USERS_INFO_0::lgrui0_name,
                         groups,
                         [](const char *host, const char *user, uint8_t **buffer, uint32_t *read,
                            uint32_t *total, uint32_t *) {
                             return NetUserGetLocalGroups(host, user, 0, 0, buffer,
                                                          MaxPreferredLength, read, total);
                         });
    }

    Status userGetGroups(const QString &server, const QString &account,
                         QStringList *groups) override
    {
        return listNames(
            server, account, NERR_UserNotFound, &GROUP_USERS_INFO_0::grui0_name, groups,
            [](const char *host, const char *user, uint8_t **buffer, uint32_t *read,
               uint32_t *total, uint32_t *) {
                return NetUserGetGroups(host, user, 0, buffer, MaxPreferredLength, read, total);
            });
    }

    Status localGroupGetMembers(const QString &server, const QString &group,
                                QStringList *members) override
    {
        return listNames(server, group, ERROR_NO_SUCH_ALIAS,
                         &LOCALGROUP_MEMBERS_INFO_1::lgrmi1_name, members,
                         [](const char *host, const char *name, uint8_t **buffer, uint32_t *read,
                            uint32_t *total, uint32_t *resume) {
                             return NetLocalGroupGetMembers(
                                 host, name, 1, buffer, MaxPreferredLength, read, total, resume);
                         });
    }

    Status groupGetUsers(const QString &server, const QString &group, QStringList *users) override
    {
        return listNames(server, group, NERR_GroupNotFound, &GROUP_USERS_INFO_0::grui0_name, users,
                         [](const char *host, const char *name, uint8_t **buffer, uint32_t *read,
                            uint32_t *total, uint32_t *resume) {
                             return NetGroupGetUsers(host, name, 0, buffer, MaxPreferredLength,
                                                     read, total, resume);
                         });
    }

    Status userGetInfo(const QString &server, const QString &account, UserInfo23 *info) override
    {
        QMutexLocker lock(&m_mutex);
        const QByteArray name = serverName(server);
        const QByteArray user = account.toUtf8();
        BufferOwner owner;
        const Status status =
            windowsStatus(Status(NetUserGetInfo(orNull(name), user.constData(), 23, &owner.buffer)),
                          NERR_UserNotFound);
        if (status != NERR_Success || !owner.buffer)
            return status;
        const auto *record = reinterpret_cast<const USER_INFO_23 *>(owner.buffer);
        info->name = fromUtf8(record->usri23_name);
        info->fullName = fromUtf8(record->usri23_full_name);
        info->flags = record->usri23_flags;
        char *sidText = nullptr;
        if (record->usri23_user_sid && ConvertSidToStringSid(record->usri23_user_sid, &sidText)
            && sidText)
            info->sid = QString::fromUtf8(sidText);
        std::free(sidText);
        return status;
    }

private:
    // Runs one list call (one batch of every entry) for the server and name
    // and appends the name field of each record it returned.
    template<typename Record, typename Call>
    Status listNames(const QString &server, const QString &name, Status notFound,
                     const char *Record::*nameField, QStringList *names, Call call)
    {
        QMutexLocker lock(&m_mutex);
        const QByteArray host = serverName(server);
        const QByteArray nameText = name.toUtf8();
        BufferOwner owner;
        uint32_t read = 0, total = 0, resume = 0;
        const Status status = windowsStatus(
            Status(call(orNull(host), nameText.constData(), &owner.buffer, &read, &total, &resume)),
            notFound);
        if (status != NERR_Success || !owner.buffer)
            return status;
        const auto *records = reinterpret_cast<const Record *>(owner.buffer);
        for (uint32_t i = 0; i < read; ++i)
            names->append(fromUtf8(records[i].*nameField));
        return status;
    }

    libnetapi_ctx *m_context;
    QMutex m_mutex; // libnetapi keeps per-context state
};

} // namespace

std::unique_ptr<Backend> createSambaBackend(const SambaSettings &settings)
{
    if (!settings.configFile.isEmpty()) {
        const QByteArray configFile = QFile::encodeName(settings.configFile);
        if (!set_dyn_CONFIGFILE(configFile.constData()))
            return nullptr;
    }
    libnetapi_ctx *context = nullptr;
    if (libnetapi_init(&context) != NET_API_STATUS_SUCCESS || !context)
        return nullptr;
    auto backend = std::make_unique<SambaBackend>(context);
    if (settings.account.isNull()) {
        libnetapi_set_use_ccache(context);
        return backend;
    }
    const QByteArray account = settings.account.toUtf8();
    QByteArray password = settings.password.toUtf8();
    const bool set = libnetapi_set_username(context, account.constData()) == NET_API_STATUS_SUCCESS
        && libnetapi_set_password(context, password.constData()) == NET_API_STATUS_SUCCESS;
    password.fill('\0');
    return set ? std::move(backend) : nullptr;
}

} // namespace huxNetApi
