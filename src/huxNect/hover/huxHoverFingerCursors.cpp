#include "huxHoverFingerCursors_p.h"

#include "QVeltapTouchCoordinateMapper.h"

huxHoverFingerCursors::huxHoverFingerCursors(QObject *mapperParent)
    : m_mapperParent(mapperParent)
{ }

huxHoverFingerCursors::~huxHoverFingerCursors()
{
    qDeleteAll(m_mappers);
}

QVeltapTouchCoordinateMapper *huxHoverFingerCursors::mapperFor(int fingerId)
{
    QVeltapTouchCoordinateMapper *&mapper = m_mappers[fingerId];
    if (!mapper)
        mapper = new QVeltapTouchCoordinateMapper(m_mapperParent); // deleted here
    return mapper;
}

QPointF huxHoverFingerCursors::map(int fingerId, const QPointF &point, double gain)
{
    return mapperFor(fingerId)->map(point, gain);
}

QPointF huxHoverFingerCursors::place(int fingerId, const QPointF &point, double gain)
{
    QVeltapTouchCoordinateMapper *mapper = mapperFor(fingerId);
    mapper->reset();
    mapper->setCompositeRect(m_clampRect);
    return mapper->map(point, gain);
}

void huxHoverFingerCursors::setClampRect(const huxCompositeRectF &rect)
{
    m_clampRect = rect;
    for (QVeltapTouchCoordinateMapper *mapper : qAsConst(m_mappers))
        mapper->setCompositeRect(rect);
}

void huxHoverFingerCursors::endFrame(const QList<int> &seenIds, const QSet<int> &inSequence)
{
    ++m_frames;
    for (int id : seenIds)
        m_lastSeen.insert(id, m_frames);
    for (auto it = m_mappers.begin(); it != m_mappers.end();) {
        const quint64 lastSeen = m_lastSeen.value(it.key(), 0);
        if (inSequence.contains(it.key()) || m_frames - lastSeen <= graceFrames) {
            ++it;
        } else {
            m_lastSeen.remove(it.key());
            delete it.value();
            it = m_mappers.erase(it);
        }
    }
}
