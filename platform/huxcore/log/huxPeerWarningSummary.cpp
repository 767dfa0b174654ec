#include "huxPeerWarningSummary.h"

#include <QMap>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

namespace {

constexpr int MsPerMinute = 60000;
const QString OtherPeers = QStringLiteral("other peers");

} // namespace

huxPeerWarningSummary::huxPeerWarningSummary(Category category, int maxLogged, int maxLoggedInTotal,
                                             int intervalMs, QObject *parent)
    : QObject(parent)
    , m_category(category)
    , m_maxLogged(maxLogged)
    , m_maxLoggedInTotal(maxLoggedInTotal)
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
    if (counts.logged < m_maxLogged && m_loggedInInterval < m_maxLoggedInTotal) {
        ++counts.logged;
        ++m_loggedInInterval;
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
        QHash<Key, int> unlogged;
        for (auto it = m_counts.begin(); it != m_counts.end();) {
            if (it->unlogged > 0)
                unlogged.insert(it.key(), it->unlogged);
            if (!it->seen) {
                it = m_counts.erase(it);
                continue;
            }
            it->seen = false;
            it->unlogged = 0;
            ++it;
        }
        if (m_loggedInInterval + unlogged.size() > m_maxLoggedInTotal) {
            summaries << totalSummary(unlogged);
        } else {
            for (auto it = unlogged.cbegin(); it != unlogged.cend(); ++it)
                summaries << QStringLiteral("%1 more %2 from %3 in the last %4")
                                 .arg(it.value())
                                 .arg(it.key().second, it.key().first, intervalText());
        }
        m_loggedInInterval = 0;
    }
    summaries.sort();
    for (const QString &summary : qAsConst(summaries))
        qCWarning(m_category).noquote() << summary;
}

QString huxPeerWarningSummary::totalSummary(const QHash<Key, int> &unlogged) const
{
    int total = 0;
    QMap<QString, int> byKind; // sorted by kind
    QSet<QString> peers;
    bool otherPeers = false;
    for (auto it = unlogged.cbegin(); it != unlogged.cend(); ++it) {
        total += it.value();
        byKind[it.key().second] += it.value();
        if (it.key().first == OtherPeers)
            otherPeers = true;
        else
            peers.insert(it.key().first);
    }
    QStringList kinds;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        kinds << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    QString from = OtherPeers;
    if (!peers.isEmpty()) {
        from = peers.size() == 1 ? QStringLiteral("1 peer")
                                 : QStringLiteral("%1 peers").arg(peers.size());
        if (otherPeers)
            from += QStringLiteral(" and others");
    }
    return QStringLiteral("%1 more warnings from %2 in the last %3: %4")
        .arg(total)
        .arg(from, intervalText(), kinds.join(QStringLiteral(", ")));
}

QString huxPeerWarningSummary::intervalText() const
{
    if (m_intervalMs == MsPerMinute)
        return QStringLiteral("minute");
    if (m_intervalMs % MsPerMinute == 0)
        return QStringLiteral("%1 minutes").arg(m_intervalMs / MsPerMinute);
    return QStringLiteral("%1 ms").arg(m_intervalMs);
}
