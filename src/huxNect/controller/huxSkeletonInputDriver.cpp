#include "huxSkeletonInputDriver_p.h"

#include "QSkeletonDataMouseEvent.h"
#include "QSkeletonDataScreenCoordinateMapper.h"
#include "huxSkeletonScreenMapping_p.h"
#include "huxSkeletonUserTracker_p.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTouchDevice>
#include <QWidget>

#include <cmath>

namespace {
// hands nearer than this (normalized) move the touch points together
constexpr double handsTogetherDistance = 0.15;

bool isNumber(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}
} // namespace

huxSkeletonInputDriver::huxSkeletonInputDriver(const huxSkeletonScreenMapping &mapping,
                                               const huxSkeletonUserTracker &tracker)
    : m_mapping(mapping)
    , m_tracker(tracker)
    , m_touchDevice(huxSyntheticInput::createTouchDevice(QStringLiteral("Touch Device")))
{
    m_touchDevice->setType(QTouchDevice::TouchScreen);
}

huxSkeletonInputDriver::~huxSkeletonInputDriver() = default;

huxInputSequence::Delivery huxSkeletonInputDriver::delivery()
{
    // the receiving widgets unwrap mouse events; touch events go as they are
    return [](QWidget *target, std::unique_ptr<QEvent> event) {
        if (auto *mouse = dynamic_cast<QMouseEvent *>(event.get())) {
            QSkeletonDataMouseEvent wrapped(mouse, false);
            QCoreApplication::sendEvent(target, &wrapped);
        } else {
            QCoreApplication::sendEvent(target, event.get());
        }
    };
}

bool huxSkeletonInputDriver::setReceiver(QWidget *receiver)
{
    if (receiver == m_receiver)
        return false;
    finishPendingInput();
    m_receiver = receiver;
    return true;
}

void huxSkeletonInputDriver::finishPendingInput()
{
    for (huxInputSequence *input : { &m_leftHandInput, &m_rightHandInput, &m_touchInput }) {
        if (input->isOpen()) {
            input->end();
            ++m_eventCount;
        }
    }
}

huxInputSequence &huxSkeletonInputDriver::handSequence(QSkeletonData::QSkeletonSide side)
{
    return side == QSkeletonData::LeftSide ? m_leftHandInput : m_rightHandInput;
}

const huxInputSequence &huxSkeletonInputDriver::handInput(QSkeletonData::QSkeletonSide side) const
{
    return side == QSkeletonData::LeftSide ? m_leftHandInput : m_rightHandInput;
}

QRect huxSkeletonInputDriver::screen() const
{
    return huxSkeletonScreenMapping::screenOf(m_receiver);
}

bool huxSkeletonInputDriver::computeOut(QSkeletonData &out) const
{
    return m_mapping.handPositions(m_tracker.current(), m_tracker.reference(), out);
}

void huxSkeletonInputDriver::press(QSkeletonData::QSkeletonSide side)
{
    (side == QSkeletonData::LeftSide ? m_leftPressed : m_rightPressed) = true;
    QSkeletonData out;
    if (!computeOut(out))
        return;
    const QPointF normalized = out.centeredHand(side).pos();
    const QPoint global = huxSkeletonScreenMapping::toScreen(normalized, screen());
    huxInputSequence &input = handSequence(side);
    // a press still open on this hand's widget ends before the next begins
    input.end();
    QWidget *target = huxSyntheticInput::childAt(m_receiver, global);
    if (!target)
        return;
    m_mapping.mapper(side)->setInitialPos(normalized);
    input.pressMouse(target, global, Qt::LeftButton);
    ++m_eventCount;
}

QPointF huxSkeletonInputDriver::releasePosition(QSkeletonData::QSkeletonSide side)
{
    QSkeletonData out;
    return computeOut(out) ? QPointF(m_mapping.mapper(side)->map(out, screen(), true))
                           : handSequence(side).lastMousePosition();
}

void huxSkeletonInputDriver::release(QSkeletonData::QSkeletonSide side, const QPointF &global)
{
    (side == QSkeletonData::LeftSide ? m_leftPressed : m_rightPressed) = false;
    if (handSequence(side).releaseMouse(global))
        ++m_eventCount;
}

QList<huxSyntheticInput::TouchPosition>
huxSkeletonInputDriver::touchPositions(const QSkeletonData &out) const
{
    // without a place for the hands there is none
    if (out.isNull() || !isNumber(out.leftCenteredHand().pos())
        || !isNumber(out.rightCenteredHand().pos()) || !m_touchInput.target())
        return {};
    const QRect area = screen();
    QList<huxSyntheticInput::TouchPosition> positions;
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::LeftSide, QSkeletonData::RightSide }) {
        const QPointF normalized = out.centeredHand(side).pos();
        positions << huxSyntheticInput::touchPositionOn(
            m_touchInput.target(), huxSkeletonScreenMapping::toScreen(normalized, area),
            normalized);
    }
    return positions;
}

void huxSkeletonInputDriver::beginTouch()
{
    m_leftPressed = true;
    m_rightPressed = true;
    QSkeletonData out;
    const bool placed = computeOut(out);
    // a touch sequence still open ends before the next begins
    finishTouch(out);
    if (!placed)
        return;
    const QRect area = screen();
    const QPointF leftNormalized = out.leftCenteredHand().pos();
    const QPointF rightNormalized = out.rightCenteredHand().pos();
    const QPoint a = huxSkeletonScreenMapping::toScreen(leftNormalized, area);
    const QPoint b = huxSkeletonScreenMapping::toScreen(rightNormalized, area);
    const QPoint middle(qRound((a.x() + b.x()) * 0.5), qRound((a.y() + b.y()) * 0.5));
    QWidget *target = huxSyntheticInput::childAt(m_receiver, middle);
    if (!target)
        return;
    m_mapping.mapper(QSkeletonData::LeftSide)->setInitialPos(leftNormalized);
    m_mapping.mapper(QSkeletonData::RightSide)->setInitialPos(rightNormalized);
    // the points are named after the hands' body parts
    const QList<QTouchEvent::TouchPoint> points {
        huxSyntheticInput::pressedTouchPoint(
            QSkeletonData::LeftCenteredHand,
            huxSyntheticInput::touchPositionOn(target, a, leftNormalized)),
        huxSyntheticInput::pressedTouchPoint(
            QSkeletonData::RightCenteredHand,
            huxSyntheticInput::touchPositionOn(target, b, rightNormalized)),
    };
    if (m_touchInput.beginTouch(target, m_touchDevice.data(), points))
        ++m_eventCount;
}

QSkeletonData huxSkeletonInputDriver::touchEndHands() const
{
    QSkeletonData out;
    computeOut(out);
    return out;
}

void huxSkeletonInputDriver::endTouch(const QSkeletonData &hands)
{
    m_leftPressed = false;
    m_rightPressed = false;
    finishTouch(hands);
}

void huxSkeletonInputDriver::finishTouch(const QSkeletonData &out)
{
    // without a place for the hands the points end where they were
    if (m_touchInput.endTouch(touchPositions(out)))
        ++m_eventCount;
}

void huxSkeletonInputDriver::repress(QSkeletonData::BodyPartType hand, bool releaseOnly)
{
    if (m_tracker.current().isNull() || m_tracker.reference().isNull())
        return;
    QSkeletonDataScreenCoordinateMapper *mapper = m_mapping.mapper(hand);
    if (!mapper)
        return;
    const bool left =
        hand == QSkeletonData::LeftCenteredHand || hand == QSkeletonData::LeftCustomCenteredHand;
    const QPoint global = mapper->map(m_tracker.current(), screen(), true);
    huxInputSequence &input =
        handSequence(left ? QSkeletonData::LeftSide : QSkeletonData::RightSide);
    // the drag restarts on the widget it began on
    QWidget *target = input.target();
    if (!target)
        return;
    input.releaseMouse(global);
    if (!releaseOnly)
        input.pressMouse(target, global, Qt::LeftButton);
}

void huxSkeletonInputDriver::follow(QSkeletonDataController::InteractiveState leading,
                                    bool leftHeldBack, bool rightHeldBack)
{
    if (!m_receiver || !isPressed())
        return;
    const QSkeletonData &current = m_tracker.current();
    if (leading == QSkeletonDataController::RightInteractiveState
        || leading == QSkeletonDataController::LeftInteractiveState) {
        const QSkeletonData::QSkeletonSide side =
            leading == QSkeletonDataController::RightInteractiveState ? QSkeletonData::RightSide
                                                                      : QSkeletonData::LeftSide;
        QSkeletonData out;
        if (!computeOut(out))
            return;
        const bool heldBack = side == QSkeletonData::RightSide ? rightHeldBack : leftHeldBack;
        // the pointer advances even when nothing is sent
        const QPoint global = m_mapping.mapper(side)->map(out, screen(), true);
        if (current.armReliable(side) && !heldBack)
            handSequence(side).moveMouse(global);
        return;
    }
    if (leading == QSkeletonDataController::TouchInteractiveState)
        moveTouchPoints(current.leftArmReliable() && current.rightArmReliable() && !leftHeldBack
                        && !rightHeldBack);
}

void huxSkeletonInputDriver::moveTouchPoints(bool send)
{
    QList<QTouchEvent::TouchPoint> points = m_touchInput.touchPoints();
    if (points.size() < 2)
        return;
    QSkeletonData out;
    if (!computeOut(out))
        return;
    const QList<huxSyntheticInput::TouchPosition> positions = touchPositions(out);
    for (int index = 0; index < 2; ++index)
        huxSyntheticInput::advanceTouchPoint(points[index], positions.at(index),
                                             Qt::TouchPointMoved);
    const QPointF apart = positions.at(0).normalized - positions.at(1).normalized;
    if (std::hypot(apart.x(), apart.y()) < handsTogetherDistance) {
        // hands together move the points together, keeping their spacing
        const QPointF middle = (points[0].screenPos() + points[1].screenPos()) / 2.0;
        const QPointF lastMiddle = (points[0].lastScreenPos() + points[1].lastScreenPos()) / 2.0;
        const QPointF delta = middle - lastMiddle;
        for (QTouchEvent::TouchPoint &point : points) {
            point.setScreenPos(point.lastScreenPos() + delta);
            point.setScenePos(point.lastScreenPos() + delta);
        }
    }
    m_touchInput.setTouchPoints(points);
    if (send)
        m_touchInput.sendTouchUpdate();
}
