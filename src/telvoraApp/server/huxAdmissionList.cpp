#include "huxAdmissionList_p.h"

#include "IPacket.h"
#include "huxAdmissionSecret.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

int streamBit(int streamType)
{
    return streamType == IPacket::InputStreamType ? 1
        : streamType == IPacket::VideoStreamType  ? 2
                                                  : 0;
}

constexpr int bothStreams = 3;

} // namespace

huxAdmissionList::huxAdmissionList(int unusedLifetimeMs)
    : m_unusedLifetimeMs(unusedLifetimeMs)
{ }

bool huxAdmissionList::admit(const QByteArray &secret, const QString &userName)
{
    if (!huxAdmissionSecret::isWellFormed(secret))
        return false;
    QMutexLocker lock(&m_mutex);
    forgetExpired();
    m_entries.append({ secret, userName, QUuid(), 0, QDeadlineTimer(m_unusedLifetimeMs) });
    return true;
}

bool huxAdmissionList::claim(const QByteArray &presented, const QUuid &client, int streamType,
                             QString *userName)
{
    const int bit = streamBit(streamType);
    if (bit == 0 || client.isNull())
        return false;
    QMutexLocker lock(&m_mutex);
    forgetExpired();
    // Every secret is compared, so that the time taken tells nothing of
    // which one (or whether one) came close.
    int found = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (huxAdmissionSecret::matches(presented, m_entries.at(i).secret))
            found = i;
    }
    if (found < 0)
        return false;
    Entry &entry = m_entries[found];
    if (entry.client.isNull()) {
        entry.client = client;
    } else if (entry.client != client || (entry.claimedStreams & bit)) {
        // another client's secret, or this stream's second connection
        return false;
    }
    entry.claimedStreams |= bit;
    if (userName)
        *userName = entry.userName;
    if (entry.claimedStreams == bothStreams) {
        m_entries.removeAt(found);
    } else {
        // the client's other connection comes right after the first
        entry.expiry = QDeadlineTimer(m_unusedLifetimeMs);
    }
    return true;
}

int huxAdmissionList::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const Entry &entry) { return !entry.expiry.hasExpired(); }));
}

void huxAdmissionList::forgetExpired()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &entry) { return entry.expiry.hasExpired(); }),
                    m_entries.end());
}
