#include "huxSkeletonScreenMapping_p.h"

#include "QSkeletonDataHelper.h"
#include "QSkeletonDataScreenCoordinateMapper.h"
#include "huxSkeletonControllerSettings_p.h"

#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {
bool isNumber(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}
} // namespace

huxSkeletonScreenMapping::huxSkeletonScreenMapping(const huxSkeletonControllerSettings &settings,
                                                   QObject *parent)
    : m_interactionRect(settings.interactionRect)
{
    auto makeMapper = [&settings, parent](QSkeletonData::BodyPartType part) {
        auto *mapper = new QSkeletonDataScreenCoordinateMapper(part, parent);
        mapper->setSensitivity(settings.sensitivity);
        mapper->setSpeedFactor(settings.speedFactor);
        return mapper;
    };
    m_leftHand = makeMapper(QSkeletonData::LeftCenteredHand);
    m_rightHand = makeMapper(QSkeletonData::RightCenteredHand);
    m_leftCustomHand = makeMapper(QSkeletonData::LeftCustomCenteredHand);
    m_rightCustomHand = makeMapper(QSkeletonData::RightCustomCenteredHand);
}

QRect huxSkeletonScreenMapping::screenOf(const QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen->geometry() : QRect();
}

void huxSkeletonScreenMapping::setReceiver(const QWidget *receiver)
{
    const QRect screen = screenOf(receiver);
    if (screen.width() > 0 && screen.height() > 0)
        m_clampRect = huxSkeletonControllerSettings::clampRectOf(screen.size());
}

bool huxSkeletonScreenMapping::handPositions(const QSkeletonData &current,
                                             const QSkeletonData &reference,
                                             QSkeletonData &out) const
{
    QSkeletonDataHelper::mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates1(
        current, reference, out, QSkeletonData::LeftCenteredHand, QSkeletonData::RightCenteredHand,
        m_interactionRect, QRectF());
    return isNumber(out.leftCenteredHand().pos()) && isNumber(out.rightCenteredHand().pos());
}

QPoint huxSkeletonScreenMapping::toScreen(const QPointF &normalized, const QRect &screen)
{
    return QSkeletonDataScreenCoordinateMapper::mapNormalizedToRect(normalized, screen);
}

QSkeletonDataScreenCoordinateMapper *
huxSkeletonScreenMapping::mapper(QSkeletonData::BodyPartType part) const
{
    switch (part) {
    case QSkeletonData::LeftCenteredHand:
        return m_leftHand;
    case QSkeletonData::LeftCustomCenteredHand:
        return m_leftCustomHand;
    case QSkeletonData::RightCenteredHand:
        return m_rightHand;
    case QSkeletonData::RightCustomCenteredHand:
        return m_rightCustomHand;
    default:
        return nullptr;
    }
}

QSkeletonDataScreenCoordinateMapper *
huxSkeletonScreenMapping::mapper(QSkeletonData::QSkeletonSide side) const
{
    return side == QSkeletonData::LeftSide ? m_leftHand : m_rightHand;
}
