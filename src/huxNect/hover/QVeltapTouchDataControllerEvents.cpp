// Hover, mouse and touch events of the hover data controller, and the
// blocking of interactions.
#include "QVeltapTouchCoordinateMapper.h"
#include "QVeltapTouchDataController.h"
#include "QVeltapTouchDataController_p.h"
#include "huxFingerHoverEvent.h"
#include "huxMathHelper.h"
#include "huxNectLogging.h"
#include "huxSyntheticInput.h"

#include <QCoreApplication>
#include <QStateMachine>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {
using Finger = QVeltapTouchData::Finger;

const char noActiveHand[] = "cannot determine which hand is active";

// the finger of `frames` (searched in order) whose id is `id`
bool findById(std::initializer_list<const QVeltapTouchData *> frames, int id, Finger *finger)
{
    for (const QVeltapTouchData *frame : frames) {
        const QList<Finger> fingers = frame->fingerData();
        for (const Finger &candidate : fingers) {
            if (candidate.id == id) {
                *finger = candidate;
                return true;
            }
        }
    }
    return false;
}

// the first finger of the first frame of `frames` that has one
bool findFirst(std::initializer_list<const QVeltapTouchData *> frames, Finger *finger)
{
    for (const QVeltapTouchData *frame : frames) {
        const QList<Finger> fingers = frame->fingerData();
        if (!fingers.isEmpty()) {
            *finger = fingers.first();
            return true;
        }
    }
    return false;
}

QList<Finger> touchingFingers(const QVeltapTouchData &data)
{
    QList<Finger> touching;
    const QList<Finger> fingers = data.fingerData();
    for (const Finger &finger : fingers) {
        if (finger.touching)
            touching << finger;
    }
    return touching;
}

// 1 for a still hand; towards (|x| / speed)^3 as the hand speeds up, so a
// horizontal swipe keeps its grip; 0 against the swipe's own direction
double fingerGripFactor(const Finger &finger)
{
    const double speed = finger.handSpeed.length();
    if (speed == 0.0)
        return 1.0;
    const double x = finger.handSpeed.x();
    if ((x > 0 && finger.swipeDirection == QVeltapTouchData::SwipeRight)
        || (x < 0 && finger.swipeDirection == QVeltapTouchData::SwipeLeft))
        return 0.0;
    const double weight = std::exp(-speed / (5.0 / std::log(2.0)));
    const double ratio = std::pow(std::fabs(x) / speed, 3.0);
    return ratio * (1.0 - weight) + weight;
}

QPointF wholePixel(const QPointF &point)
{
    return QPointF(point.toPoint());
}
} // namespace

QPointF QVeltapTouchDataControllerPrivate::screenPoint(const QVector3D &fingerTip) const
{
    Q_Q(const QVeltapTouchDataController);
    return q->sensorToDisplay(fingerTip);
}

double QVeltapTouchDataControllerPrivate::fingerGain(const Finger &finger) const
{
    const bool blockable = finger.motion == QVeltapTouchData::PrimaryMotion
        || finger.motion == QVeltapTouchData::SecondaryMotion;
    return blockable && blockedMotions.value(finger.motion, false) ? 0.0 : 1.0;
}

QPointF QVeltapTouchDataControllerPrivate::fingerPoint(const Finger &finger)
{
    return mapperFor(finger.id)->map(screenPoint(finger.fingerTip), fingerGain(finger));
}

QPointF QVeltapTouchDataControllerPrivate::mappedPoint(const Finger &finger, bool reset)
{
    QVeltapTouchCoordinateMapper *mapper = mapperFor(finger.id);
    if (reset) {
        mapper->reset();
        mapper->setCompositeRect(clampRect);
    }
    return fingerPoint(finger);
}

bool QVeltapTouchDataControllerPrivate::findMouseFinger(bool pressOrder, Finger *finger) const
{
    const QVeltapTouchData *first = pressOrder ? &currentData : &previousData;
    const QVeltapTouchData *second = pressOrder ? &previousData : &currentData;
    if (findById({ first, second }, touchFingerId, finger) || findFirst({ first, second }, finger))
        return true;
    qCDebug(lcHuxNect) << noActiveHand;
    return false;
}

void QVeltapTouchDataControllerPrivate::sendHoverEvents()
{
    const QList<Finger> fingers = currentData.fingerData();
    int hoverIndex = -1;
    double best = -1e30;
    for (int i = 0; i < fingers.size(); ++i) {
        if (fingers.at(i).proximity > best) {
            best = fingers.at(i).proximity;
            hoverIndex = i;
        }
    }
    const int id = hoverIndex < 0 ? -1 : fingers.at(hoverIndex).id;
    if (id != hoverFingerId && hoverFingerId != -1)
        endHoverSequence();
    if (id != -1) {
        const auto point = [this](const Finger &finger) {
            huxFingerHoverEvent::FingerPoint p;
            p.id = finger.id;
            p.position = finger.fingerTip;
            p.screenPosition = clampRect.clamp(screenPoint(finger.fingerTip)).toPoint();
            p.proximity = huxMathHelper::clamp(finger.proximity, 0.0, 1.0);
            p.extraValue = finger.extraValue;
            return p;
        };
        QList<huxFingerHoverEvent::FingerPoint> points { point(fingers.at(hoverIndex)) };
        for (int i = 0; i < fingers.size(); ++i) {
            if (i != hoverIndex)
                points << point(fingers.at(i));
        }
        huxFingerHoverEvent event(id == hoverFingerId ? huxFingerHoverEvent::FingerHoverUpdateType
                                                      : huxFingerHoverEvent::FingerHoverBeginType);
        event.setFingerPoints(points);
        QCoreApplication::sendEvent(receiver, &event);
    }
    hoverFingerId = id;
}

void QVeltapTouchDataControllerPrivate::endHoverSequence()
{
    if (receiver && hoverFingerId != -1) {
        huxFingerHoverEvent::FingerPoint point;
        point.id = hoverFingerId;
        huxFingerHoverEvent event(huxFingerHoverEvent::FingerHoverEndType);
        event.setFingerPoints({ point });
        QCoreApplication::sendEvent(receiver, &event);
    }
    hoverFingerId = -1;
}

void QVeltapTouchDataControllerPrivate::sendMousePressEvent()
{
    if (!receiver)
        return;
    Finger finger;
    if (touchFingerId < 0 || !findMouseFinger(true, &finger)) {
        if (touchFingerId < 0)
            qCDebug(lcHuxNect) << noActiveHand;
        return;
    }
    gripFactor = fingerGripFactor(finger);
    const QPointF p = wholePixel(mappedPoint(finger, true));
    if (!input.pressMouse(huxSyntheticInput::childAt(receiver, p), p, Qt::LeftButton))
        qCDebug(lcHuxNect) << "no Child found";
}

void QVeltapTouchDataControllerPrivate::sendMouseReleaseEvent()
{
    if (input.buttons() == Qt::NoButton) {
        qCDebug(lcHuxNect) << "no child found";
        return;
    }
    // without a finger the button is released where the pointer last was
    Finger finger;
    const QPointF p = findMouseFinger(false, &finger) ? wholePixel(fingerPoint(finger))
                                                      : input.lastMousePosition();
    gripFactor = 1.0;
    input.releaseMouse(p);
}

void QVeltapTouchDataControllerPrivate::sendMouseMoveEvent()
{
    Q_Q(QVeltapTouchDataController);
    if (currentData.fingerData().isEmpty()) {
        // the state decisions leave the mouse states on a frame without fingers
        qCDebug(lcHuxNect) << "data is empty, cannot be. Go fix your state machine";
        return;
    }
    if (touchFingerId < 0) {
        qCDebug(lcHuxNect) << noActiveHand;
        return;
    }
    Finger finger;
    const bool byId = findById({ &currentData }, touchFingerId, &finger);
    if (!byId)
        findFirst({ &currentData }, &finger);
    gripFactor = fingerGripFactor(finger);
    QPointF p = screenPoint(finger.fingerTip);
    if (byId)
        p = mapperFor(finger.id)->map(p, fingerGain(finger));
    emit q->fingerPositionChanged(p);
    input.moveMouse(wholePixel(p));
}

huxSyntheticInput::TouchPosition
QVeltapTouchDataControllerPrivate::touchPosition(const QWidget *target, const QPointF &p) const
{
    const QPointF normalized((p.x() - screenRect.left()) / screenRect.width(),
                             (p.y() - screenRect.top()) / screenRect.height());
    return huxSyntheticInput::touchPositionOn(target, p, normalized);
}

void QVeltapTouchDataControllerPrivate::sendTouchBeginEvent()
{
    if (!receiver)
        return;
    QList<Finger> fingers = touchingFingers(currentData);
    if (fingers.isEmpty())
        fingers = touchingFingers(previousData);
    if (fingers.isEmpty())
        return;
    fingers = fingers.mid(0, 2);
    QList<QPointF> points;
    for (const Finger &finger : qAsConst(fingers))
        points << mappedPoint(finger, true);
    QWidget *target = huxSyntheticInput::childAt(receiver, points.first());
    QList<QTouchEvent::TouchPoint> pressed;
    for (int i = 0; target && i < points.size(); ++i) {
        pressed << huxSyntheticInput::pressedTouchPoint(fingers.at(i).id,
                                                        touchPosition(target, points.at(i)));
    }
    if (!input.beginTouch(target, touchDevice.data(), pressed))
        qCDebug(lcHuxNect) << "no child found";
}

void QVeltapTouchDataControllerPrivate::sendTouchUpdateEvent()
{
    Q_Q(QVeltapTouchDataController);
    if (!input.isOpen() || input.touchPoints().isEmpty())
        return;
    const QList<Finger> fingers = touchingFingers(currentData);
    if (fingers.isEmpty()) {
        qCDebug(lcHuxNect) << "there is no finger, cannot be. Go fix your state machine";
        return;
    }
    if (fingers.size() < 2 || input.touchPoints().size() != 2)
        return;
    QPointF sum;
    QList<huxSyntheticInput::TouchPosition> positions;
    for (int i = 0; i < 2; ++i) {
        const QPointF p = fingerPoint(fingers.at(i));
        positions << touchPosition(input.target(), p);
        sum += p;
    }
    input.moveTouchPoints(positions);
    emit q->fingerPositionChanged(sum / 2.0);
    input.sendTouchUpdate();
}

void QVeltapTouchDataControllerPrivate::sendTouchEndEvent()
{
    if (!input.isOpen() || input.touchPoints().isEmpty()) {
        qCDebug(lcHuxNect) << "no child found";
        return;
    }
    QList<Finger> fingers = touchingFingers(previousData);
    if (fingers.isEmpty())
        fingers = touchingFingers(currentData);
    // without as many fingers as points, the points end where they stand
    QList<huxSyntheticInput::TouchPosition> positions;
    for (const Finger &finger : fingers.mid(0, 2))
        positions << touchPosition(input.target(), fingerPoint(finger));
    input.endTouch(positions);
}

void QVeltapTouchDataControllerPrivate::endOpenInput()
{
    // whatever the state machine's state: the press or touch that runs ends
    input.end();
    // a pointing hand's hover sequence ends too, or the receiver keeps hovering
    endHoverSequence();
}

void QVeltapTouchDataController::sendUpdateEvents()
{
    Q_D(QVeltapTouchDataController);
    if ((d->states->isSingleInteractive() && !d->isBlocking())
        || d->states->isActive(d->states->openInteractiveState))
        d->sendMouseMoveEvent();
    else if (d->states->isMultiInteractive())
        d->sendTouchUpdateEvent();
}

void QVeltapTouchDataControllerPrivate::restartSequence(
    bool inState, void (QVeltapTouchDataControllerPrivate::*endSequence)(),
    void (QVeltapTouchDataControllerPrivate::*beginSequence)(), bool endOnly)
{
    if (!inState || isBlocking())
        return;
    if (input.isOpen())
        (this->*endSequence)();
    if (!endOnly)
        (this->*beginSequence)();
}

void QVeltapTouchDataController::resetMouseEvents(bool releaseOnly)
{
    QVeltapTouchDataControllerPrivate *d = activeController()->d_func();
    d->restartSequence(d->states->isSingleInteractive(),
                       &QVeltapTouchDataControllerPrivate::sendMouseReleaseEvent,
                       &QVeltapTouchDataControllerPrivate::sendMousePressEvent, releaseOnly);
}

void QVeltapTouchDataController::resetTouchEvents(bool endOnly)
{
    QVeltapTouchDataControllerPrivate *d = activeController()->d_func();
    d->restartSequence(d->states->isMultiInteractive(),
                       &QVeltapTouchDataControllerPrivate::sendTouchEndEvent,
                       &QVeltapTouchDataControllerPrivate::sendTouchBeginEvent, endOnly);
}

void QVeltapTouchDataController::resetInteractions(bool releaseOnly)
{
    QVeltapTouchDataController *active = activeController();
    QVeltapTouchDataControllerPrivate *d = active->d_func();
    if (d->states->isSingleInteractive())
        active->resetMouseEvents(releaseOnly);
    else if (d->states->isMultiInteractive())
        active->resetTouchEvents(releaseOnly);
}

void QVeltapTouchDataController::blockInteractions(int timeout)
{
    QVeltapTouchDataController *active = activeController();
    if (active != this) {
        active->blockInteractions(timeout);
        return;
    }
    Q_D(QVeltapTouchDataController);
    resetInteractions(true);
    d->blockTimer->setInterval(timeout);
    d->blockTimer->start();
    emit blockInteractionStarted();
}

void QVeltapTouchDataController::onBlockInteractionTimerTimeout()
{
    emit blockInteractionEnded();
    resetInteractions(false);
}

void QVeltapTouchDataController::setBlockInteractionsOnHandMotion(
    QVeltapTouchData::FingerMotion motion, bool value)
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->setBlockInteractionsOnHandMotion(motion, value);
    d->blockedMotions.insert(motion, value);
}

bool QVeltapTouchDataController::areInteractionsBlockedOnHandMotion(
    QVeltapTouchData::FingerMotion motion) const
{
    Q_D(const QVeltapTouchDataController);
    return d->blockedMotions.value(motion, false);
}

double QVeltapTouchDataController::gripFactor() const
{
    return activeController()->d_func()->gripFactor;
}

void QVeltapTouchDataController::setClampRect(const huxCompositeRectF &rect)
{
    Q_D(QVeltapTouchDataController);
    d->clampRect = rect;
    for (QVeltapTouchCoordinateMapper *mapper : qAsConst(d->mappers))
        mapper->setCompositeRect(rect);
}

huxCompositeRectF QVeltapTouchDataController::clampRect() const
{
    Q_D(const QVeltapTouchDataController);
    return d->clampRect;
}
