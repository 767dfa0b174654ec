#include "huxNetApiBackend.h"

#include "huxNetApiLogging.h"

#include <QMutex>
#include <QMutexLocker>

namespace huxNetApi {

Backend::~Backend() = default;

namespace {

QMutex backendMutex;
std::unique_ptr<Backend> currentBackend;

class UnavailableBackend : public Backend
{
public:
    bool computerDnsDomain(QString *) override { return false; }
    bool userName(NameFormat, QString *) override { return false; }
    Status dsGetDcName(const QString &, QString *) override { return ERROR_NOT_SUPPORTED; }
    Status localGroupEnum(const QString &, QStringList *) override { return ERROR_NOT_SUPPORTED; }
    Status groupEnum(const QString &, QStringList *) override { return ERROR_NOT_SUPPORTED; }
    Status userGetLocalGroups(const QString &, const QString &, QStringList *) override
    {
        return ERROR_NOT_SUPPORTED;
    }
    Status userGetGroups(const QString &, const QString &, QStringList *) override
    {
        return ERROR_NOT_SUPPORTED;
    }
    Status localGroupGetMembers(const QString &, const QString &, QStringList *) override
    {
        return ERROR_NOT_SUPPORTED;
    }
    Status groupGetUsers(const QString &, const QString &, QStringList *) override
    {
        return ERROR_NOT_SUPPORTED;
    }
    Status userGetInfo(const QString &, const QString &, UserInfo23 *) override
    {
        return ERROR_NOT_SUPPORTED;
    }
};

} // namespace

std::unique_ptr<Backend> createUnavailableBackend()
{
    return std::make_unique<UnavailableBackend>();
}

Backend &backend()
{
    QMutexLocker lock(&backendMutex);
    if (!currentBackend) {
        currentBackend = createSambaBackend();
        if (currentBackend) {
            qCInfo(lcHuxNetApi) << "Network management through Samba's libnetapi";
        } else {
            qCInfo(lcHuxNetApi) << "Network management unavailable: libnetapi could not be set up";
            currentBackend = createUnavailableBackend();
        }
    }
    return *currentBackend;
}

void setBackend(std::unique_ptr<Backend> replacement)
{
    QMutexLocker lock(&backendMutex);
    currentBackend = std::move(replacement);
}

} // namespace huxNetApi
