#include "huxSessionDirectory.h"

#include "huxBrokerDatabase.h"
#include "huxSessionDirectorySettingKeys.h"
#include "telvoraCoreLogging.h"

#include <QUuid>

namespace {

constexpr int LeaseMs = 30000;
constexpr int RenewIntervalMs = LeaseMs / 3;
constexpr int ReconnectIntervalMs = 2000;

} // namespace

huxSessionDirectory::huxSessionDirectory(huxBrokerDatabase *database, const QString &brokerName,
                                         QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_brokerName(brokerName)
    , m_instance(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    connect(&m_timer, &QTimer::timeout, this, &huxSessionDirectory::tick);
}

huxSessionDirectory::~huxSessionDirectory()
{
    // the others need not wait for the lease to run out
    if (m_reachable)
        m_database->releaseLease(m_instance);
}

int huxSessionDirectory::leaseMs()
{
    return LeaseMs;
}

bool huxSessionDirectory::start()
{
    switch (m_database->takeLease(m_instance, LeaseMs)) {
    case huxBrokerDatabase::Lease::Taken:
        break;
    case huxBrokerDatabase::Lease::HeldByOther:
        qCCritical(lcTelvoraCore).noquote()
            << QStringLiteral("Another broker named \"%1\" uses the session directory: two brokers "
                              "of one name would end each other's sessions. Give this one another "
                              "name (setting %2) or stop that one.")
                   .arg(m_brokerName, huxSettings::Telvora::brokerName.path());
        return false;
    case huxBrokerDatabase::Lease::Failed:
        qCCritical(lcTelvoraCore) << "Cannot take the broker's lease in the session directory";
        return false;
    }
    m_reachable = true;
    const int removed = m_database->removeExpiredBrokers();
    if (removed > 0)
        qCWarning(lcTelvoraCore) << "Removed" << removed
                                 << "sessions of brokers whose lease ran out";
    m_timer.start(RenewIntervalMs);
    return true;
}

void huxSessionDirectory::reportFailure()
{
    if (m_reachable && !m_database->ping())
        becomeUnreachable(QStringLiteral("a statement failed"));
}

void huxSessionDirectory::becomeUnreachable(const QString &why)
{
    m_reachable = false;
    qCWarning(lcTelvoraCore).noquote() << "Session directory unreachable (" + why
            + "): new sessions and joins are refused until it answers again";
    m_timer.start(ReconnectIntervalMs);
}

void huxSessionDirectory::tick()
{
    if (m_reachable) {
        if (m_database->renewLease(m_instance, LeaseMs)) {
            const int removed = m_database->removeExpiredBrokers();
            if (removed > 0)
                qCWarning(lcTelvoraCore)
                    << "Removed" << removed << "sessions of brokers whose lease ran out";
            return;
        }
        if (!m_database->ping()) {
            becomeUnreachable(QStringLiteral("the lease could not be renewed"));
            return;
        }
        // the lease ran out while the broker was busy: the others may have
        // removed its rows, which it puts back once it holds the lease again
        qCWarning(lcTelvoraCore) << "The broker's lease in the session directory ran out";
        m_reachable = false;
    }
    // a fresh connection: the old one may be cut without knowing it
    m_database->reconnect();
    if (!m_database->ping())
        return;
    if (m_database->takeLease(m_instance, LeaseMs) != huxBrokerDatabase::Lease::Taken) {
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Another broker named \"%1\" holds the lease in the session "
                              "directory: this one keeps refusing sessions")
                   .arg(m_brokerName);
        return;
    }
    qCInfo(lcTelvoraCore) << "Session directory reachable again";
    m_reachable = true;
    m_timer.start(RenewIntervalMs);
    emit reconnected();
}
