// Pointer and touch input of the skeleton data controller: a left-button drag
// for one interacting arm, a two-point touch sequence for both, sent to the
// child widget of the receiver under the hand.

#include "QSkeletonDataController.h"
#include "QSkeletonDataController_p.h"
#include "QSkeletonDataHelper.h"
#include "QSkeletonDataMouseEvent.h"
#include "QSkeletonDataScreenCoordinateMapper.h"
#include "huxNectLogging.h"
#include "huxSkeletonFrameDecision_p.h"
#include "huxSyntheticInput.h"

#include <QCoreApplication>
#include <QScreen>
#include <QState>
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

huxSyntheticInput::TouchPosition touchPosition(const QWidget *target, const QPoint &global,
                                               const QPointF &normalized)
{
    huxSyntheticInput::TouchPosition position;
    position.screen = global;
    position.scene = global;
    position.local = QPointF(global) - huxSyntheticInput::globalOrigin(target);
    position.normalized = normalized;
    return position;
}
} // namespace

QRect QSkeletonDataControllerPrivate::screen() const
{
    return huxSkeletonScreenMapping::screenOf(receiver);
}

bool QSkeletonDataControllerPrivate::computeOut(QSkeletonData &out) const
{
    return mapping.handPositions(tracker.current, tracker.reference, out);
}

QPointer<QWidget> &QSkeletonDataControllerPrivate::targetOf(QSkeletonData::QSkeletonSide side)
{
    return side == QSkeletonData::LeftSide ? leftTarget : rightTarget;
}

void QSkeletonDataControllerPrivate::sendMouse(QWidget *target, QEvent::Type type,
                                               const QPoint &global, Qt::MouseButtons buttons) const
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent mouse = huxSyntheticInput::mouseEvent(type, target, global, button, buttons);
    QSkeletonDataMouseEvent wrapped(&mouse, false);
    QCoreApplication::sendEvent(target, &wrapped);
}

void QSkeletonDataControllerPrivate::pressAt(QSkeletonData::QSkeletonSide side)
{
    if (!interactive || !receiver)
        return;
    (side == QSkeletonData::LeftSide ? leftPressed : rightPressed) = true;
    tracker.reference = tracker.current;
    QSkeletonData out;
    if (!computeOut(out))
        return;
    const QPointF normalized = out.centeredHand(side).pos();
    const QPoint global = huxSkeletonScreenMapping::toScreen(normalized, screen());
    QPointer<QWidget> &target = targetOf(side);
    // a press still open on this hand's widget ends before the next begins
    if (target)
        sendMouse(target, QEvent::MouseButtonRelease,
                  side == QSkeletonData::LeftSide ? leftLastGlobal : rightLastGlobal, Qt::NoButton);
    target = huxSyntheticInput::childAt(receiver, global);
    if (!target)
        return;
    mapping.mapper(side)->setInitialPos(normalized);
    (side == QSkeletonData::LeftSide ? leftLastGlobal : rightLastGlobal) = global;
    sendMouse(target, QEvent::MouseButtonPress, global, Qt::LeftButton);
    ++eventCount;
}

void QSkeletonDataControllerPrivate::releaseAt(QSkeletonData::QSkeletonSide side)
{
    if (!interactive || !receiver) {
        if (side == QSkeletonData::RightSide && !interactive)
            qCWarning(lcHuxNect) << "Leaving the right interactive state while inactive";
        return;
    }
    (side == QSkeletonData::LeftSide ? leftPressed : rightPressed) = false;
    tracker.last = tracker.current;
    QSkeletonData out;
    const bool placed = computeOut(out);
    QPoint global = side == QSkeletonData::LeftSide ? leftLastGlobal : rightLastGlobal;
    if (placed)
        global = mapping.mapper(side)->map(out, screen(), true);
    tracker.reference = QSkeletonData();
    QPointer<QWidget> &target = targetOf(side);
    if (!target)
        return;
    sendMouse(target, QEvent::MouseButtonRelease, global, Qt::NoButton);
    target = nullptr;
    ++eventCount;
}

void QSkeletonDataController::onLeftInteractiveStateEntered()
{
    d_func()->pressAt(QSkeletonData::LeftSide);
}

void QSkeletonDataController::onRightInteractiveStateEntered()
{
    d_func()->pressAt(QSkeletonData::RightSide);
}

void QSkeletonDataController::onLeftInteractiveStateExited()
{
    d_func()->releaseAt(QSkeletonData::LeftSide);
}

void QSkeletonDataController::onRightInteractiveStateExited()
{
    d_func()->releaseAt(QSkeletonData::RightSide);
}

void QSkeletonDataControllerPrivate::beginTouch()
{
    leftPressed = true;
    rightPressed = true;
    tracker.reference = tracker.current;
    QSkeletonData out;
    const bool placed = computeOut(out);
    // a touch sequence still open ends before the next begins
    if (touchTarget)
        endTouch(out);
    touchPoints.clear();
    if (!placed)
        return;
    const QRect area = screen();
    const QPointF leftNormalized = out.leftCenteredHand().pos();
    const QPointF rightNormalized = out.rightCenteredHand().pos();
    const QPoint a = huxSkeletonScreenMapping::toScreen(leftNormalized, area);
    const QPoint b = huxSkeletonScreenMapping::toScreen(rightNormalized, area);
    const QPoint middle(qRound((a.x() + b.x()) * 0.5), qRound((a.y() + b.y()) * 0.5));
    touchTarget = huxSyntheticInput::childAt(receiver, middle);
    if (!touchTarget)
        return;
    mapping.mapper(QSkeletonData::LeftSide)->setInitialPos(leftNormalized);
    mapping.mapper(QSkeletonData::RightSide)->setInitialPos(rightNormalized);
    touchPoints << huxSyntheticInput::pressedTouchPoint(
        QSkeletonData::LeftCenteredHand, touchPosition(touchTarget, a, leftNormalized))
                << huxSyntheticInput::pressedTouchPoint(
                       QSkeletonData::RightCenteredHand,
                       touchPosition(touchTarget, b, rightNormalized));
    QTouchEvent begin(QEvent::TouchBegin, touchDevice.data(), Qt::NoModifier, Qt::TouchPointPressed,
                      touchPoints);
    QCoreApplication::sendEvent(touchTarget, &begin);
    ++eventCount;
}

void QSkeletonDataControllerPrivate::endTouch(const QSkeletonData &out)
{
    if (touchPoints.size() < 2 || !touchTarget) {
        touchPoints.clear();
        touchTarget = nullptr;
        return;
    }
    // without a place for the hands the points end where they were
    const bool placed = isNumber(out.leftCenteredHand().pos())
        && isNumber(out.rightCenteredHand().pos()) && !out.isNull();
    const QRect area = screen();
    for (int index = 0; index < 2; ++index) {
        QTouchEvent::TouchPoint &point = touchPoints[index];
        const QSkeletonData::QSkeletonSide side =
            index == 0 ? QSkeletonData::LeftSide : QSkeletonData::RightSide;
        const QPointF normalized = placed ? out.centeredHand(side).pos() : point.normalizedPos();
        const QPoint global = placed ? huxSkeletonScreenMapping::toScreen(normalized, area)
                                     : point.screenPos().toPoint();
        huxSyntheticInput::releaseTouchPoint(point, touchPosition(touchTarget, global, normalized));
    }
    QTouchEvent end(QEvent::TouchEnd, touchDevice.data(), Qt::NoModifier, Qt::TouchPointReleased,
                    touchPoints);
    QCoreApplication::sendEvent(touchTarget, &end);
    ++eventCount;
    touchPoints.clear();
    touchTarget = nullptr;
}

void QSkeletonDataController::onTouchInteractiveStateEntered()
{
    Q_D(QSkeletonDataController);
    if (!d->interactive) {
        qCWarning(lcHuxNect) << "Cannot enter TouchState, controller is inactive";
        return;
    }
    if (!d->receiver)
        return;
    d->beginTouch();
}

void QSkeletonDataController::onTouchInteractiveStateExited()
{
    Q_D(QSkeletonDataController);
    if (!d->interactive) {
        qCWarning(lcHuxNect) << "Cannot exit TouchState, controller is inactive";
        return;
    }
    if (!d->receiver)
        return;
    d->leftPressed = false;
    d->rightPressed = false;
    d->tracker.last = d->tracker.current;
    QSkeletonData out;
    d->computeOut(out);
    d->tracker.reference = QSkeletonData();
    d->endTouch(out);
}

void QSkeletonDataControllerPrivate::finishPendingInput()
{
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::LeftSide, QSkeletonData::RightSide }) {
        QPointer<QWidget> &target = targetOf(side);
        if (target) {
            sendMouse(target, QEvent::MouseButtonRelease,
                      side == QSkeletonData::LeftSide ? leftLastGlobal : rightLastGlobal,
                      Qt::NoButton);
            ++eventCount;
        }
        target = nullptr;
    }
    endTouch(QSkeletonData());
}

void QSkeletonDataController::sendTouchEvents(bool rightMoving, bool leftMoving) const
{
    Q_D(const QSkeletonDataController);
    auto *self = const_cast<QSkeletonDataControllerPrivate *>(d);
    if (!d->interactive || !d->receiver || !(d->leftPressed || d->rightPressed))
        return;
    const InteractiveState state = d->machine.leadingInteractiveState();
    if (state == RightInteractiveState || state == LeftInteractiveState) {
        const QSkeletonData::QSkeletonSide side =
            state == RightInteractiveState ? QSkeletonData::RightSide : QSkeletonData::LeftSide;
        QSkeletonData out;
        if (!d->computeOut(out))
            return;
        const bool reliable = d->tracker.current.armReliable(side);
        const bool moving = side == QSkeletonData::RightSide ? rightMoving : leftMoving;
        const bool blocked =
            side == QSkeletonData::RightSide ? d->ignoreInteractionRight : d->ignoreInteractionLeft;
        // the pointer advances even when nothing is sent
        const QPoint global = d->mapping.mapper(side)->map(out, d->screen(), true);
        QWidget *target = side == QSkeletonData::RightSide ? d->rightTarget : d->leftTarget;
        if (target && reliable && !moving && !blocked) {
            d->sendMouse(target, QEvent::MouseMove, global, Qt::LeftButton);
            (side == QSkeletonData::RightSide ? self->rightLastGlobal : self->leftLastGlobal) =
                global;
        }
        return;
    }
    if (state != TouchInteractiveState || d->touchPoints.size() < 2)
        return;
    QSkeletonData out;
    if (!d->computeOut(out) || !d->touchTarget)
        return;
    const QRect area = d->screen();
    QList<QTouchEvent::TouchPoint> points = d->touchPoints;
    const QPointF leftNormalized = out.leftCenteredHand().pos();
    const QPointF rightNormalized = out.rightCenteredHand().pos();
    const QPointF normalized[2] = { leftNormalized, rightNormalized };
    for (int index = 0; index < 2; ++index) {
        const QPoint global = huxSkeletonScreenMapping::toScreen(normalized[index], area);
        huxSyntheticInput::advanceTouchPoint(
            points[index], touchPosition(d->touchTarget, global, normalized[index]),
            Qt::TouchPointMoved);
    }
    const QPointF apart = leftNormalized - rightNormalized;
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
    self->touchPoints = points;
    if (d->tracker.current.leftArmReliable() && d->tracker.current.rightArmReliable()
        && !rightMoving && !leftMoving && !d->ignoreInteractionLeft && !d->ignoreInteractionRight) {
        QTouchEvent update(QEvent::TouchUpdate, d->touchDevice.data(), Qt::NoModifier,
                           Qt::TouchPointMoved, points);
        QCoreApplication::sendEvent(d->touchTarget, &update);
    }
}

void QSkeletonDataControllerPrivate::updateCurrentData(const huxSkeletonFrameDecision &frame)
{
    Q_Q(QSkeletonDataController);
    const QSkeletonData &data = frame.frame();
    const bool rightMoving = frame.moving(QSkeletonData::RightSide);
    const bool leftMoving = frame.moving(QSkeletonData::LeftSide);
    if (!(rightMoving || leftMoving) || !machine.isInInteractiveState()) {
        tracker.current = data;
        return;
    }
    const QSkeletonData keptReference = tracker.reference;
    const QSkeletonDataController::InteractiveState state = machine.leadingInteractiveState();
    switch (state) {
    case QSkeletonDataController::TouchInteractiveState:
        if (rightMoving && leftMoving) {
            // re-anchor the touch sequence without announcing a state change
            setTouchRelaysConnected(false);
            emit q->internalEnterDefault();
            tracker.current = data;
            emit q->internalEnterTouchInteractive();
            setTouchRelaysConnected(true);
            tracker.reference = keptReference;
        } else {
            tracker.current = data;
        }
        break;
    case QSkeletonDataController::LeftInteractiveState:
    case QSkeletonDataController::RightInteractiveState: {
        // the crossing arm's drag is re-pressed where it is; the skeleton stays
        const bool left = state == QSkeletonDataController::LeftInteractiveState;
        if (left ? leftMoving : rightMoving)
            q->resetMouseEvents(
                left ? QSkeletonData::LeftCenteredHand : QSkeletonData::RightCenteredHand, false);
        else
            tracker.current = data;
        break;
    }
    case QSkeletonDataController::NoInteractiveState:
        tracker.current = data;
        break;
    }
}

void QSkeletonDataControllerPrivate::setTouchRelaysConnected(bool connected)
{
    Q_Q(QSkeletonDataController);
    using C = QSkeletonDataController;
    auto link = [q, connected](QState *state, void (C::*onEntry)(), void (C::*onExit)()) {
        if (connected) {
            QObject::connect(state, &QState::entered, q, onEntry);
            QObject::connect(state, &QState::exited, q, onExit);
        } else {
            QObject::disconnect(state, &QState::entered, q, onEntry);
            QObject::disconnect(state, &QState::exited, q, onExit);
        }
    };
    link(machine.touchInteractiveState, &C::enterTouchInteractive, &C::leaveTouchInteractive);
    link(machine.defaultState, &C::enterDefault, &C::leaveDefault);
}

void QSkeletonDataController::resetMouseEvents(QSkeletonData::BodyPartType bodyId, bool releaseOnly)
{
    Q_D(QSkeletonDataController);
    if (d->tracker.current.isNull() || d->tracker.reference.isNull())
        return;
    QSkeletonDataScreenCoordinateMapper *mapper = d->mapping.mapper(bodyId);
    if (!mapper)
        return;
    const bool left = bodyId == QSkeletonData::LeftCenteredHand
        || bodyId == QSkeletonData::LeftCustomCenteredHand;
    const QPoint global = mapper->map(d->tracker.current, d->screen(), true);
    QWidget *target = left ? d->leftTarget : d->rightTarget;
    if (!target)
        return;
    d->sendMouse(target, QEvent::MouseButtonRelease, global, Qt::NoButton);
    if (!releaseOnly)
        d->sendMouse(target, QEvent::MouseButtonPress, global, Qt::LeftButton);
    (left ? d->leftLastGlobal : d->rightLastGlobal) = global;
}

void QSkeletonDataController::resetMouseEvents(QSkeletonData::BodyPartType bodyId)
{
    resetMouseEvents(bodyId, false);
}

void QSkeletonDataController::onIgnoreInteractionRightTimerTimeOut()
{
    Q_D(QSkeletonDataController);
    d->ignoreInteractionRight = false;
    if (d->machine.leadingInteractiveState() == RightInteractiveState)
        resetMouseEvents(QSkeletonData::RightCenteredHand, false);
}

void QSkeletonDataController::onIgnoreInteractionLeftTimerTimeOut()
{
    Q_D(QSkeletonDataController);
    d->ignoreInteractionLeft = false;
    if (d->machine.leadingInteractiveState() == LeftInteractiveState)
        resetMouseEvents(QSkeletonData::LeftCenteredHand, false);
}

void QSkeletonDataControllerPrivate::countArmCrossing(const huxSkeletonFrameDecision &frame)
{
    if (!interactive)
        return;
    const QSkeletonData &data = frame.frame();
    const bool rightMoving = frame.moving(QSkeletonData::RightSide);
    const bool leftMoving = frame.moving(QSkeletonData::LeftSide);
    // the right arm is asked first: it leads when both arms interact
    if (machine.interactiveRightState->active() && rightTarget && rightMoving
        && data.rightArmReliable())
        ++eventCount;
    else if (machine.interactiveLeftState->active() && leftTarget && leftMoving
             && data.leftArmReliable())
        ++eventCount;
    else if (machine.touchInteractiveState->active() && touchTarget && rightMoving && leftMoving
             && data.leftArmReliable() && data.rightArmReliable() && !ignoreInteractionLeft
             && !ignoreInteractionRight)
        ++eventCount;
}

long QSkeletonDataController::eventCount() const
{
    return d_func()->eventCount;
}

void QSkeletonDataController::resetEventCounter()
{
    d_func()->eventCount = 0;
}
