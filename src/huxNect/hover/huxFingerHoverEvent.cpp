#include "huxFingerHoverEvent.h"

#include "huxNectLogging.h"

#include <QMutex>
#include <QMutexLocker>

const QEvent::Type huxFingerHoverEvent::FingerHoverBeginType = QEvent::Type(2127);
const QEvent::Type huxFingerHoverEvent::FingerHoverEndType = QEvent::Type(2128);
const QEvent::Type huxFingerHoverEvent::FingerHoverUpdateType = QEvent::Type(2129);

namespace {

// Registers the three fixed numbers once per process. A failed attempt is not
// repeated: each try takes numbers from Qt's limited pool even when it fails,
// so retrying per event would exhaust it (and log per frame).
class huxFingerHoverEventRegistration
{
public:
    huxFingerHoverEventRegistration()
    {
        const int begin = QEvent::registerEventType(huxFingerHoverEvent::FingerHoverBeginType);
        const int end = QEvent::registerEventType(huxFingerHoverEvent::FingerHoverEndType);
        const int update = QEvent::registerEventType(huxFingerHoverEvent::FingerHoverUpdateType);
        registered = begin == huxFingerHoverEvent::FingerHoverBeginType
            && end == huxFingerHoverEvent::FingerHoverEndType
            && update == huxFingerHoverEvent::FingerHoverUpdateType;
        if (!registered)
            qCCritical(lcHuxNect) << "Failed to correctly register FingerHover events";
    }

    bool registered = false;
};

void registerOnce()
{
    static const huxFingerHoverEventRegistration once; // thread-safe, tried once
    Q_UNUSED(once)
}

} // namespace

bool huxFingerHoverEvent::FingerPoint::operator==(const FingerPoint &other) const
{
    return id == other.id && position == other.position && screenPosition == other.screenPosition
        && extraPoint == other.extraPoint && proximity == other.proximity
        && extraValue == other.extraValue;
}

huxFingerHoverEvent::huxFingerHoverEvent(QEvent::Type type)
    : QEvent(type)
    , m_fingerPoints(new QList<FingerPoint>)
{
    registerOnce();
}

huxFingerHoverEvent::~huxFingerHoverEvent() = default;

const QList<huxFingerHoverEvent::FingerPoint> huxFingerHoverEvent::fingerPoints() const
{
    return *m_fingerPoints;
}

void huxFingerHoverEvent::setFingerPoints(const QList<FingerPoint> &points)
{
    *m_fingerPoints = points;
}
