#include "huxPeerWarningSummary.h"

#include <QMutexLocker>
#include <QStringList>

namespace {

constexpr int MsPerMinute = 60000;
const QString OtherPeers = QStringLiteral("other peers");

} // namespace

huxPeerWarningSummary::huxPeerWarningSummary(Category category, int maxLogged, int intervalMs,
                                             QObject *parent)
    : QObject(parent)
    , m_category(category)
    , m_maxLogged(maxLogged)
    , m_intervalMs(intervalMs)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &huxPeerWarningSummary::endInterval);
    m_timer.start();
}

huxPeerWarningSummary::~huxPeerWarningSummary()
{
    // the last interval's counts are no less news
    endInterval();
}

bool huxPeerWarningSummary::admit(const QString &peer, const QString &what)
{
    const QMutexLocker lock(&m_mutex);
    Key key(peer, what);
    if (m_counts.size() >= MaxKeys && !m_counts.contains(key))
        key.first = OtherPeers;
    Counts &counts = m_counts[key];
    counts.seen = true;
    if (counts.logged < m_maxLogged) {
        ++counts.logged;
        return true;
    }
    ++counts.unlogged;
    return false;
}

void huxPeerWarningSummary::endInterval()
{
    QStringList summaries;
    {
        const QMutexLocker lock(&m_mutex);
        for (auto it = m_counts.begin(); it != m_counts.end();) {
            if (it->unlogged > 0)
                summaries << QStringLiteral("%1 more %2 from %3 in the last %4")
                                 .arg(it->unlogged)
                                 .arg(it.key().second, it.key().first, intervalText());
            if (!it->seen) {
                it = m_counts.erase(it);
                continue;
            }
            it->seen = false;
            it->unlogged = 0;
            ++it;
        }
    }
    summaries.sort();
    for (const QString &summary : qAsConst(summaries))
        qCWarning(m_category).noquote() << summary;
}

QString huxPeerWarningSummary::intervalText() const
{
    if (m_intervalMs == MsPerMinute)
        return QStringLiteral("minute");
    if (m_intervalMs % MsPerMinute == 0)
        return QStringLiteral("%1 minutes").arg(m_intervalMs / MsPerMinute);
    return QStringLiteral("%1 ms").arg(m_intervalMs);
}
