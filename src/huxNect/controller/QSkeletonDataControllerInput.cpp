// Pointer and touch input of the skeleton data controller: a left-button drag
// for one interacting arm, a two-point touch sequence for both, sent to the
// child widget of the receiver under the hand. Each hand's drag and the touch
// run in an input sequence of their own, which always ends what it began.

#include "QSkeletonDataController.h"
#include "QSkeletonDataController_p.h"
#include "QSkeletonDataMouseEvent.h"
#include "QSkeletonDataScreenCoordinateMapper.h"
#include "huxNectLogging.h"
#include "huxSkeletonFrameDecision_p.h"
#include "huxSyntheticInput.h"

#include <QCoreApplication>
#include <QMouseEvent>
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
} // namespace

huxInputSequence::Delivery QSkeletonDataControllerPrivate::delivery()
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

QRect QSkeletonDataControllerPrivate::screen() const
{
    return huxSkeletonScreenMapping::screenOf(receiver);
}

bool QSkeletonDataControllerPrivate::computeOut(QSkeletonData &out) const
{
    return mapping.handPositions(tracker.current(), tracker.reference(), out);
}

huxInputSequence &QSkeletonDataControllerPrivate::handInput(QSkeletonData::QSkeletonSide side)
{
    return side == QSkeletonData::LeftSide ? leftHandInput : rightHandInput;
}

const huxInputSequence &
QSkeletonDataControllerPrivate::handInput(QSkeletonData::QSkeletonSide side) const
{
    return side == QSkeletonData::LeftSide ? leftHandInput : rightHandInput;
}

void QSkeletonDataControllerPrivate::pressAt(QSkeletonData::QSkeletonSide side)
{
    if (!interactive || !receiver)
        return;
    (side == QSkeletonData::LeftSide ? leftPressed : rightPressed) = true;
    tracker.anchor();
    QSkeletonData out;
    if (!computeOut(out))
        return;
    const QPointF normalized = out.centeredHand(side).pos();
    const QPoint global = huxSkeletonScreenMapping::toScreen(normalized, screen());
    huxInputSequence &input = handInput(side);
    // a press still open on this hand's widget ends before the next begins
    input.end();
    QWidget *target = huxSyntheticInput::childAt(receiver, global);
    if (!target)
        return;
    mapping.mapper(side)->setInitialPos(normalized);
    input.pressMouse(target, global, Qt::LeftButton);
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
    QSkeletonData out;
    huxInputSequence &input = handInput(side);
    const QPointF global = computeOut(out) ? QPointF(mapping.mapper(side)->map(out, screen(), true))
                                           : input.lastMousePosition();
    tracker.release();
    if (input.releaseMouse(global))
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

QList<huxSyntheticInput::TouchPosition>
QSkeletonDataControllerPrivate::touchPositions(const QSkeletonData &out) const
{
    // without a place for the hands there is none
    if (out.isNull() || !isNumber(out.leftCenteredHand().pos())
        || !isNumber(out.rightCenteredHand().pos()) || !touchInput.target())
        return {};
    const QRect area = screen();
    QList<huxSyntheticInput::TouchPosition> positions;
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::LeftSide, QSkeletonData::RightSide }) {
        const QPointF normalized = out.centeredHand(side).pos();
        positions << huxSyntheticInput::touchPositionOn(
            touchInput.target(), huxSkeletonScreenMapping::toScreen(normalized, area), normalized);
    }
    return positions;
}

void QSkeletonDataControllerPrivate::beginTouch()
{
    leftPressed = true;
    rightPressed = true;
    tracker.anchor();
    QSkeletonData out;
    const bool placed = computeOut(out);
    // a touch sequence still open ends before the next begins
    endTouch(out);
    if (!placed)
        return;
    const QRect area = screen();
    const QPointF leftNormalized = out.leftCenteredHand().pos();
    const QPointF rightNormalized = out.rightCenteredHand().pos();
    const QPoint a = huxSkeletonScreenMapping::toScreen(leftNormalized, area);
    const QPoint b = huxSkeletonScreenMapping::toScreen(rightNormalized, area);
    const QPoint middle(qRound((a.x() + b.x()) * 0.5), qRound((a.y() + b.y()) * 0.5));
    QWidget *target = huxSyntheticInput::childAt(receiver, middle);
    if (!target)
        return;
    mapping.mapper(QSkeletonData::LeftSide)->setInitialPos(leftNormalized);
    mapping.mapper(QSkeletonData::RightSide)->setInitialPos(rightNormalized);
    // the points are named after the hands' body parts
    const QList<QTouchEvent::TouchPoint> points {
        huxSyntheticInput::pressedTouchPoint(
            QSkeletonData::LeftCenteredHand,
            huxSyntheticInput::touchPositionOn(target, a, leftNormalized)),
        huxSyntheticInput::pressedTouchPoint(
            QSkeletonData::RightCenteredHand,
            huxSyntheticInput::touchPositionOn(target, b, rightNormalized)),
    };
    if (touchInput.beginTouch(target, touchDevice.data(), points))
        ++eventCount;
}

void QSkeletonDataControllerPrivate::endTouch(const QSkeletonData &out)
{
    // without a place for the hands the points end where they were
    if (touchInput.endTouch(touchPositions(out)))
        ++eventCount;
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
    QSkeletonData out;
    d->computeOut(out);
    d->tracker.release();
    d->endTouch(out);
}

void QSkeletonDataControllerPrivate::finishPendingInput()
{
    for (huxInputSequence *input : { &leftHandInput, &rightHandInput, &touchInput }) {
        if (input->isOpen()) {
            input->end();
            ++eventCount;
        }
    }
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
        const bool reliable = d->tracker.current().armReliable(side);
        const bool moving = side == QSkeletonData::RightSide ? rightMoving : leftMoving;
        const bool blocked = d->gate.isArmPaused(side);
        // the pointer advances even when nothing is sent
        const QPoint global = d->mapping.mapper(side)->map(out, d->screen(), true);
        if (reliable && !moving && !blocked)
            self->handInput(side).moveMouse(global);
        return;
    }
    QList<QTouchEvent::TouchPoint> points = d->touchInput.touchPoints();
    if (state != TouchInteractiveState || points.size() < 2)
        return;
    QSkeletonData out;
    if (!d->computeOut(out))
        return;
    const QList<huxSyntheticInput::TouchPosition> positions = d->touchPositions(out);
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
    self->touchInput.setTouchPoints(points);
    if (d->tracker.current().leftArmReliable() && d->tracker.current().rightArmReliable()
        && !rightMoving && !leftMoving && !d->gate.isArmPaused(QSkeletonData::LeftSide)
        && !d->gate.isArmPaused(QSkeletonData::RightSide))
        self->touchInput.sendTouchUpdate();
}

void QSkeletonDataControllerPrivate::updateCurrentData(const huxSkeletonFrameDecision &frame)
{
    Q_Q(QSkeletonDataController);
    const QSkeletonData &data = frame.frame();
    const bool rightMoving = frame.moving(QSkeletonData::RightSide);
    const bool leftMoving = frame.moving(QSkeletonData::LeftSide);
    if (!(rightMoving || leftMoving) || !machine.isInInteractiveState()) {
        tracker.advance(data);
        return;
    }
    const QSkeletonData keptReference = tracker.reference();
    const QSkeletonDataController::InteractiveState state = machine.leadingInteractiveState();
    switch (state) {
    case QSkeletonDataController::TouchInteractiveState:
        if (rightMoving && leftMoving) {
            // re-anchor the touch sequence without announcing a state change
            setTouchRelaysConnected(false);
            emit q->internalEnterDefault();
            tracker.advance(data);
            emit q->internalEnterTouchInteractive();
            setTouchRelaysConnected(true);
            tracker.resumeFrom(keptReference);
        } else {
            tracker.advance(data);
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
            tracker.advance(data);
        break;
    }
    case QSkeletonDataController::NoInteractiveState:
        tracker.advance(data);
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
    if (d->tracker.current().isNull() || d->tracker.reference().isNull())
        return;
    QSkeletonDataScreenCoordinateMapper *mapper = d->mapping.mapper(bodyId);
    if (!mapper)
        return;
    const bool left = bodyId == QSkeletonData::LeftCenteredHand
        || bodyId == QSkeletonData::LeftCustomCenteredHand;
    const QPoint global = mapper->map(d->tracker.current(), d->screen(), true);
    huxInputSequence &input =
        d->handInput(left ? QSkeletonData::LeftSide : QSkeletonData::RightSide);
    // the drag restarts on the widget it began on
    QWidget *target = input.target();
    if (!target)
        return;
    input.releaseMouse(global);
    if (!releaseOnly)
        input.pressMouse(target, global, Qt::LeftButton);
}

void QSkeletonDataController::resetMouseEvents(QSkeletonData::BodyPartType bodyId)
{
    resetMouseEvents(bodyId, false);
}

void QSkeletonDataController::onIgnoreInteractionRightTimerTimeOut()
{
    Q_D(QSkeletonDataController);
    d->gate.resumeArm(QSkeletonData::RightSide);
    if (d->machine.leadingInteractiveState() == RightInteractiveState)
        resetMouseEvents(QSkeletonData::RightCenteredHand, false);
}

void QSkeletonDataController::onIgnoreInteractionLeftTimerTimeOut()
{
    Q_D(QSkeletonDataController);
    d->gate.resumeArm(QSkeletonData::LeftSide);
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
    if (machine.interactiveRightState->active() && rightHandInput.target() && rightMoving
        && data.rightArmReliable())
        ++eventCount;
    else if (machine.interactiveLeftState->active() && leftHandInput.target() && leftMoving
             && data.leftArmReliable())
        ++eventCount;
    else if (machine.touchInteractiveState->active() && touchInput.target() && rightMoving
             && leftMoving && data.leftArmReliable() && data.rightArmReliable()
             && !gate.isArmPaused(QSkeletonData::LeftSide)
             && !gate.isArmPaused(QSkeletonData::RightSide))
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
