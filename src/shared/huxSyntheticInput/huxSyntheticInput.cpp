#include "huxSyntheticInput.h"

#include <QTouchDevice>
#include <QWidget>

namespace huxSyntheticInput {

TouchPosition touchPositionOn(const QWidget *target, const QPointF &screenPosition,
                              const QPointF &normalized)
{
    return { screenPosition - globalOrigin(target), screenPosition, screenPosition, normalized };
}

QTouchEvent::TouchPoint pressedTouchPoint(int id, const TouchPosition &position)
{
    QTouchEvent::TouchPoint point(id);
    point.setPos(position.local);
    point.setScenePos(position.scene);
    point.setScreenPos(position.screen);
    point.setNormalizedPos(position.normalized);
    point.setStartPos(position.local);
    point.setStartScenePos(position.scene);
    point.setStartScreenPos(position.screen);
    point.setStartNormalizedPos(position.normalized);
    point.setLastPos(position.local);
    point.setLastScenePos(position.scene);
    point.setLastScreenPos(position.screen);
    point.setLastNormalizedPos(position.normalized);
    point.setPressure(1);
    point.setState(Qt::TouchPointPressed);
    return point;
}

void advanceTouchPoint(QTouchEvent::TouchPoint &point, const TouchPosition &position,
                       Qt::TouchPointState state)
{
    point.setLastPos(point.pos());
    point.setLastScenePos(point.scenePos());
    point.setLastScreenPos(point.screenPos());
    point.setLastNormalizedPos(point.normalizedPos());
    point.setPos(position.local);
    point.setScenePos(position.scene);
    point.setScreenPos(position.screen);
    point.setNormalizedPos(position.normalized);
    point.setPressure(1);
    point.setState(state);
}

void releaseTouchPoint(QTouchEvent::TouchPoint &point, const TouchPosition &position)
{
    point.setStartScenePos(point.scenePos());
    advanceTouchPoint(point, position, Qt::TouchPointReleased);
}

QTouchDevice *createTouchDevice(const QString &name, int maximumTouchPoints)
{
    auto *device = new QTouchDevice;
    device->setName(name);
    device->setType(QTouchDevice::TouchPad);
    device->setCapabilities(QTouchDevice::Position | QTouchDevice::NormalizedPosition);
    device->setMaximumTouchPoints(maximumTouchPoints);
    return device;
}

QPointF globalOrigin(const QWidget *widget)
{
    return widget->mapToGlobal(QPoint(0, 0));
}

QWidget *childAt(const QWidget *receiver, const QPointF &screenPosition)
{
    return receiver->childAt(receiver->mapFromGlobal(screenPosition.toPoint()));
}

} // namespace huxSyntheticInput
