#include "huxHoverInputDriver_p.h"

#include "huxFingerHoverEvent.h"
#include "huxHoverCalibration_p.h"
#include "huxHoverFrameDecision_p.h"
#include "huxMathHelper.h"
#include "huxNectLogging.h"
#include "huxSyntheticInput.h"

#include <QCoreApplication>
#include <QTouchDevice>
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

huxHoverInputDriver::huxHoverInputDriver(const huxHoverCalibration &calibration,
                                         QObject *mapperParent, PositionReport positionChanged)
    : m_calibration(calibration)
    , m_positionChanged(std::move(positionChanged))
    , m_cursors(mapperParent)
    , m_touchDevice(huxSyntheticInput::createTouchDevice(QStringLiteral("VeltapTouchDevice")))
{
    m_blockedMotions.insert(QVeltapTouchData::PrimaryMotion, false);
    m_blockedMotions.insert(QVeltapTouchData::SecondaryMotion, false);
}

huxHoverInputDriver::~huxHoverInputDriver() = default;

bool huxHoverInputDriver::setReceiver(QWidget *receiver)
{
    if (receiver == m_receiver)
        return false;
    // the old receiver's child must not be left pressed or touched, nor the
    // old receiver hovered
    endOpenInput();
    m_receiver = receiver;
    return true;
}

QWidget *huxHoverInputDriver::receiver() const
{
    return m_receiver;
}

void huxHoverInputDriver::startFrame(const QVeltapTouchData &frame)
{
    m_current = frame;
    const QList<Finger> fingers = frame.fingerData();
    for (const Finger &finger : fingers)
        m_cursors.mapperFor(finger.id);
}

void huxHoverInputDriver::finishFrame()
{
    m_previous = m_current;
    m_current = QVeltapTouchData();
    QList<int> seen;
    const QList<Finger> fingers = m_previous.fingerData();
    for (const Finger &finger : fingers)
        seen << finger.id;
    // a finger of a running sequence keeps its cursor however long it is
    // missing from the frames, so that it goes on from where it stood
    QSet<int> inSequence { m_touchFingerId, m_hoverFingerId };
    const QList<QTouchEvent::TouchPoint> points = m_input.touchPoints();
    for (const QTouchEvent::TouchPoint &point : points)
        inSequence.insert(point.id());
    m_cursors.endFrame(seen, inSequence);
}

void huxHoverInputDriver::takeTouchFinger()
{
    m_touchFingerId = huxHoverFrameDecision::firstTouchingId(m_current.fingerData());
}

void huxHoverInputDriver::dropTouchFinger()
{
    m_touchFingerId = -1;
}

QPointF huxHoverInputDriver::screenPoint(const Finger &finger) const
{
    return m_calibration.sensorToDisplay(finger.fingerTip);
}

double huxHoverInputDriver::fingerGain(const Finger &finger) const
{
    const bool blockable = finger.motion == QVeltapTouchData::PrimaryMotion
        || finger.motion == QVeltapTouchData::SecondaryMotion;
    return blockable && m_blockedMotions.value(finger.motion, false) ? 0.0 : 1.0;
}

QPointF huxHoverInputDriver::fingerPoint(const Finger &finger)
{
    return m_cursors.map(finger.id, screenPoint(finger), fingerGain(finger));
}

bool huxHoverInputDriver::findMouseFinger(bool pressOrder, Finger *finger) const
{
    const QVeltapTouchData *first = pressOrder ? &m_current : &m_previous;
    const QVeltapTouchData *second = pressOrder ? &m_previous : &m_current;
    if (findById({ first, second }, m_touchFingerId, finger)
        || findFirst({ first, second }, finger))
        return true;
    qCDebug(lcHuxNect) << noActiveHand;
    return false;
}

void huxHoverInputDriver::sendHoverEvents()
{
    const QList<Finger> fingers = m_current.fingerData();
    int hoverIndex = -1;
    double best = -1e30;
    for (int i = 0; i < fingers.size(); ++i) {
        if (fingers.at(i).proximity > best) {
            best = fingers.at(i).proximity;
            hoverIndex = i;
        }
    }
    const int id = hoverIndex < 0 ? -1 : fingers.at(hoverIndex).id;
    if (id != m_hoverFingerId && m_hoverFingerId != -1)
        endHoverSequence();
    if (id != -1) {
        const auto point = [this](const Finger &finger) {
            huxFingerHoverEvent::FingerPoint p;
            p.id = finger.id;
            p.position = finger.fingerTip;
            p.screenPosition = m_cursors.clampRect().clamp(screenPoint(finger)).toPoint();
            p.proximity = huxMathHelper::clamp(finger.proximity, 0.0, 1.0);
            p.extraValue = finger.extraValue;
            return p;
        };
        QList<huxFingerHoverEvent::FingerPoint> points { point(fingers.at(hoverIndex)) };
        for (int i = 0; i < fingers.size(); ++i) {
            if (i != hoverIndex)
                points << point(fingers.at(i));
        }
        huxFingerHoverEvent event(id == m_hoverFingerId
                                      ? huxFingerHoverEvent::FingerHoverUpdateType
                                      : huxFingerHoverEvent::FingerHoverBeginType);
        event.setFingerPoints(points);
        QCoreApplication::sendEvent(m_receiver, &event);
    }
    m_hoverFingerId = id;
}

void huxHoverInputDriver::endHoverSequence()
{
    if (m_receiver && m_hoverFingerId != -1) {
        huxFingerHoverEvent::FingerPoint point;
        point.id = m_hoverFingerId;
        huxFingerHoverEvent event(huxFingerHoverEvent::FingerHoverEndType);
        event.setFingerPoints({ point });
        QCoreApplication::sendEvent(m_receiver, &event);
    }
    m_hoverFingerId = -1;
}

void huxHoverInputDriver::pressMouse()
{
    if (!m_receiver)
        return;
    Finger finger;
    if (m_touchFingerId < 0 || !findMouseFinger(true, &finger)) {
        if (m_touchFingerId < 0)
            qCDebug(lcHuxNect) << noActiveHand;
        return;
    }
    m_gripFactor = fingerGripFactor(finger);
    const QPointF p =
        wholePixel(m_cursors.place(finger.id, screenPoint(finger), fingerGain(finger)));
    if (!m_input.pressMouse(huxSyntheticInput::childAt(m_receiver, p), p, Qt::LeftButton))
        qCDebug(lcHuxNect) << "no Child found";
}

void huxHoverInputDriver::releaseMouse()
{
    if (m_input.buttons() == Qt::NoButton) {
        qCDebug(lcHuxNect) << "no child found";
        return;
    }
    // without a finger the button is released where the pointer last was
    Finger finger;
    const QPointF p = findMouseFinger(false, &finger) ? wholePixel(fingerPoint(finger))
                                                      : m_input.lastMousePosition();
    m_gripFactor = 1.0;
    m_input.releaseMouse(p);
}

void huxHoverInputDriver::moveMouse()
{
    if (m_current.fingerData().isEmpty()) {
        // the state decisions leave the mouse states on a frame without fingers
        qCDebug(lcHuxNect) << "data is empty, cannot be. Go fix your state machine";
        return;
    }
    if (m_touchFingerId < 0) {
        qCDebug(lcHuxNect) << noActiveHand;
        return;
    }
    Finger finger;
    const bool byId = findById({ &m_current }, m_touchFingerId, &finger);
    if (!byId)
        findFirst({ &m_current }, &finger);
    m_gripFactor = fingerGripFactor(finger);
    QPointF p = screenPoint(finger);
    if (byId)
        p = m_cursors.map(finger.id, p, fingerGain(finger));
    m_positionChanged(p);
    m_input.moveMouse(wholePixel(p));
}

huxSyntheticInput::TouchPosition huxHoverInputDriver::touchPosition(const QWidget *target,
                                                                    const QPointF &p) const
{
    return huxSyntheticInput::touchPositionOn(target, p,
                                              m_calibration.normalizedDisplayPosition(p));
}

void huxHoverInputDriver::beginTouch()
{
    if (!m_receiver)
        return;
    QList<Finger> fingers = touchingFingers(m_current);
    if (fingers.isEmpty())
        fingers = touchingFingers(m_previous);
    if (fingers.isEmpty())
        return;
    fingers = fingers.mid(0, 2);
    QList<QPointF> points;
    for (const Finger &finger : qAsConst(fingers))
        points << m_cursors.place(finger.id, screenPoint(finger), fingerGain(finger));
    QWidget *target = huxSyntheticInput::childAt(m_receiver, points.first());
    QList<QTouchEvent::TouchPoint> pressed;
    for (int i = 0; target && i < points.size(); ++i) {
        pressed << huxSyntheticInput::pressedTouchPoint(fingers.at(i).id,
                                                        touchPosition(target, points.at(i)));
    }
    if (!m_input.beginTouch(target, m_touchDevice.data(), pressed))
        qCDebug(lcHuxNect) << "no child found";
}

void huxHoverInputDriver::updateTouch()
{
    if (!m_input.isOpen() || m_input.touchPoints().isEmpty())
        return;
    const QList<Finger> fingers = touchingFingers(m_current);
    if (fingers.isEmpty()) {
        qCDebug(lcHuxNect) << "there is no finger, cannot be. Go fix your state machine";
        return;
    }
    if (fingers.size() < 2 || m_input.touchPoints().size() != 2)
        return;
    QPointF sum;
    QList<huxSyntheticInput::TouchPosition> positions;
    for (int i = 0; i < 2; ++i) {
        const QPointF p = fingerPoint(fingers.at(i));
        positions << touchPosition(m_input.target(), p);
        sum += p;
    }
    m_input.moveTouchPoints(positions);
    m_positionChanged(sum / 2.0);
    m_input.sendTouchUpdate();
}

void huxHoverInputDriver::endTouch()
{
    if (!m_input.isOpen() || m_input.touchPoints().isEmpty()) {
        qCDebug(lcHuxNect) << "no child found";
        return;
    }
    QList<Finger> fingers = touchingFingers(m_previous);
    if (fingers.isEmpty())
        fingers = touchingFingers(m_current);
    // without as many fingers as points, the points end where they stand
    QList<huxSyntheticInput::TouchPosition> positions;
    for (const Finger &finger : fingers.mid(0, 2))
        positions << touchPosition(m_input.target(), fingerPoint(finger));
    m_input.endTouch(positions);
}

bool huxHoverInputDriver::isSequenceOpen() const
{
    return m_input.isOpen();
}

void huxHoverInputDriver::endOpenInput()
{
    // whatever the state machine's state: the press or touch that runs ends
    m_input.end();
    // a pointing hand's hover sequence ends too, or the receiver keeps hovering
    endHoverSequence();
}

void huxHoverInputDriver::setMotionBlocked(QVeltapTouchData::FingerMotion motion, bool blocked)
{
    m_blockedMotions.insert(motion, blocked);
}

bool huxHoverInputDriver::isMotionBlocked(QVeltapTouchData::FingerMotion motion) const
{
    return m_blockedMotions.value(motion, false);
}

void huxHoverInputDriver::setClampRect(const huxCompositeRectF &rect)
{
    m_cursors.setClampRect(rect);
}
