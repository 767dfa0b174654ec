#include "huxInputReplayer_p.h"

#include "GesturePacket.h"
#include "KeyboardPacket.h"
#include "MousePacket.h"
#include "TouchPacket.h"
#include "WheelPacket.h"
#include "huxSyntheticInput.h"
#include "huxTelvoraKeyboardHelper.h"
#include "telvoraAppLogging.h"

#include <QApplication>
#include <QAtomicInt>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QtMath>

namespace {

QAtomicInt pendingMouseMoves;
constexpr int MaxPendingMouseMoves = 2;

// A synthetic mouse move that holds its ticket until Qt deletes it after
// delivery.
class GuardedMouseEvent : public QMouseEvent
{
public:
    GuardedMouseEvent(const QMouseEvent &move, std::shared_ptr<huxPendingMouseMove> ticket)
        : QMouseEvent(QEvent::MouseMove, move.localPos(), move.windowPos(), move.screenPos(),
                      Qt::NoButton, move.buttons(), move.modifiers())
        , m_ticket(std::move(ticket))
    { }

private:
    std::shared_ptr<huxPendingMouseMove> m_ticket;
};

QPointF rotated(const QPointF &offset, qreal angle)
{
    return QPointF(offset.x() * qCos(angle) - offset.y() * qSin(angle),
                   offset.x() * qSin(angle) + offset.y() * qCos(angle));
}

// The device of every replayed touch and gesture event. Not registered with
// the window system; it outlives every event that points to it.
QTouchDevice *replayTouchDevice()
{
    static QTouchDevice *const device =
        huxSyntheticInput::createTouchDevice(QStringLiteral("VeltapTouchDevice2"), 2);
    return device;
}

} // namespace

std::shared_ptr<huxPendingMouseMove> huxPendingMouseMove::take()
{
    // Checked and raised in one step: several clients' workers take tickets
    // at the same time.
    int pending = pendingMouseMoves.loadAcquire();
    do {
        if (pending >= MaxPendingMouseMoves)
            return nullptr;
    } while (!pendingMouseMoves.testAndSetOrdered(pending, pending + 1, pending));
    return std::shared_ptr<huxPendingMouseMove>(new huxPendingMouseMove);
}

huxPendingMouseMove::~huxPendingMouseMove()
{
    pendingMouseMoves.deref();
}

huxInputReplayer::huxInputReplayer(QWidget *servedWindow)
    : m_servedWindow(servedWindow)
    , m_mouse([this](QWidget *target, std::unique_ptr<QEvent> event) {
        postMouseEvent(target, std::move(event));
    })
{
    m_gesturePoints << QTouchEvent::TouchPoint(0) << QTouchEvent::TouchPoint(1);
}

void huxInputReplayer::replay(const IPacket &packet,
                              std::shared_ptr<huxPendingMouseMove> moveTicket)
{
    if (!m_servedWindow)
        return;
    switch (packet.type()) {
    case IPacket::KeyboardPacketType:
        replayKey(static_cast<const KeyboardPacket &>(packet));
        break;
    case IPacket::MousePacketType:
        replayMouse(static_cast<const MousePacket &>(packet), std::move(moveTicket));
        break;
    case IPacket::WheelPacketType:
        replayWheel(static_cast<const WheelPacket &>(packet));
        break;
    case IPacket::TouchPacketType:
        replayTouch(static_cast<const TouchPacket &>(packet));
        break;
    case IPacket::GesturePacketType:
        replayGesture(static_cast<const GesturePacket &>(packet));
        break;
    default:
        break;
    }
}

QPointF huxInputReplayer::globalOrigin() const
{
    return m_servedWindow->mapToGlobal(QPoint(0, 0));
}

QPointF huxInputReplayer::originInServedWindow(const QWidget *widget) const
{
    return widget->mapTo(m_servedWindow, QPoint(0, 0));
}

QPointF huxInputReplayer::normalized(const QPointF &position) const
{
    return QPointF(position.x() / qMax(1, m_servedWindow->width()),
                   position.y() / qMax(1, m_servedWindow->height()));
}

QWidget *huxInputReplayer::focusInServedWindow() const
{
    // The window's own focus child, not the application's: the served window
    // need not be the active window of the host (other windows, no window
    // manager), and remote keys must never reach another top-level window.
    QWidget *focus = m_servedWindow->window()->focusWidget();
    if (focus && (focus == m_servedWindow || m_servedWindow->isAncestorOf(focus)))
        return focus;
    return nullptr;
}

void huxInputReplayer::keepFocusInServedWindow()
{
    if (!focusInServedWindow())
        m_servedWindow->setFocus(Qt::OtherFocusReason);
}

void huxInputReplayer::giveClickFocus(QWidget *receiver)
{
    if (receiver && receiver->isEnabled() && (receiver->focusPolicy() & Qt::ClickFocus))
        receiver->setFocus(Qt::MouseFocusReason);
    else
        keepFocusInServedWindow();
}

void huxInputReplayer::replayKey(const KeyboardPacket &packet)
{
    const Qt::KeyboardModifiers modifiers = packet.getQtModifiers();
    QString text;
    if (packet.isUtfCharCodePresent() && packet.utfCharCode() != 0) {
        const uint code = packet.utfCharCode();
        text = QString::fromUcs4(&code, 1);
    } else {
        // A key without a character gives the one-character text U+0000.
        const uint code = huxTelvoraKeyboardHelper::ucs4FromKey(Qt::Key(packet.keycode()));
        text = QString::fromUcs4(&code, 1);
        if (modifiers & Qt::ShiftModifier)
            text = text.toUpper();
    }

    keepFocusInServedWindow();
    QWidget *receiver = focusInServedWindow();
    if (!receiver)
        receiver = m_servedWindow;
    QCoreApplication::postEvent(
        receiver,
        new QKeyEvent(packet.isDown() ? QEvent::KeyPress : QEvent::KeyRelease,
                      int(packet.keycode()), modifiers, text, false, 1));
}

void huxInputReplayer::postMouseEvent(QWidget *target, std::unique_ptr<QEvent> event)
{
    // a move replayed for a client carries the client's ticket until Qt deletes it
    if (event->type() == QEvent::MouseMove && m_moveTicket) {
        event = std::make_unique<GuardedMouseEvent>(static_cast<const QMouseEvent &>(*event),
                                                    std::move(m_moveTicket));
    }
    QCoreApplication::postEvent(target, event.release());
}

void huxInputReplayer::replayMouse(const MousePacket &packet,
                                   std::shared_ptr<huxPendingMouseMove> moveTicket)
{
    const QPointF position(packet.mouseX(), packet.mouseY());
    const QPointF screenPosition = globalOrigin() + position;
    const auto button = Qt::MouseButton(packet.mouseButton());
    const Qt::KeyboardModifiers modifiers = packet.getQtModifiers();

    switch (packet.mouseType()) {
    case MousePacket::MousePressType:
    case MousePacket::MouseDoubleClickType: {
        // A double click is a press too: its release must reach the same
        // widget, or a button stays down and an arrow keeps scrolling.
        const bool isPress = packet.mouseType() == MousePacket::MousePressType;
        QWidget *receiver = m_servedWindow->childAt(position.toPoint());
        m_mouse.pressMouse(receiver, screenPosition, button, modifiers,
                           isPress ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick);
        if (isPress)
            giveClickFocus(receiver);
        break;
    }
    case MousePacket::MouseReleaseType:
        // A release without a press has no receiver: nothing is posted.
        m_mouse.releaseMouse(screenPosition, button, modifiers);
        break;
    case MousePacket::MouseMoveType: {
        m_moveTicket = std::move(moveTicket);
        if (!m_mouse.moveMouse(screenPosition, modifiers)) {
            // no press: the move goes to the widget under the pointer
            QWidget *receiver = m_servedWindow->childAt(position.toPoint());
            if (receiver) {
                const QPointF windowPosition =
                    m_servedWindow->mapTo(m_servedWindow->window(), QPoint(0, 0)) + position;
                postMouseEvent(receiver,
                               std::make_unique<QMouseEvent>(
                                   QEvent::MouseMove, position - originInServedWindow(receiver),
                                   windowPosition, screenPosition, Qt::NoButton,
                                   Qt::MouseButtons(packet.mouseButtons()), modifiers));
            }
        }
        m_moveTicket.reset();
        break;
    }
    }
}

void huxInputReplayer::replayWheel(const WheelPacket &packet)
{
    QWidget *receiver = m_servedWindow->childAt(QPoint(packet.posX(), packet.posY()));
    if (!receiver)
        return;
    // Qt hands a wheel event that did not come from the window system to its
    // receiver alone, while a real wheel goes on to the parents until one
    // takes it (a label in a scroll area leaves it to the area). So the
    // delivery walks up the same way; it is posted, in order with the other
    // replayed events.
    QMetaObject::invokeMethod(
        this,
        [this, target = QPointer<QWidget>(receiver), packet] { deliverWheel(target, packet); },
        Qt::QueuedConnection);
}

void huxInputReplayer::deliverWheel(QWidget *receiver, const WheelPacket &packet)
{
    const QPointF position(packet.posX(), packet.posY());
    for (QWidget *widget = receiver; widget && m_servedWindow; widget = widget->parentWidget()) {
        QWheelEvent event(position - originInServedWindow(widget), globalOrigin() + position,
                          QPoint(packet.pixelDeltaX(), packet.pixelDeltaY()),
                          QPoint(packet.angleDeltaX(), packet.angleDeltaY()),
                          Qt::MouseButtons(packet.mouseButtons()), packet.getQtModifiers(),
                          Qt::ScrollPhase(packet.scrollPhase()), false);
        QCoreApplication::sendEvent(widget, &event);
        if (event.isAccepted() || widget == m_servedWindow || widget->isWindow()
            || widget->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
}

void huxInputReplayer::replayTouch(const TouchPacket &packet)
{
    QEvent::Type type = QEvent::None;
    switch (packet.touchType()) {
    case TouchPacket::TouchBeginType:
        type = QEvent::TouchBegin;
        break;
    case TouchPacket::TouchCancelType:
        type = QEvent::TouchCancel;
        break;
    case TouchPacket::TouchEndType:
        type = QEvent::TouchEnd;
        break;
    case TouchPacket::TouchUpdateType:
        type = QEvent::TouchUpdate;
        break;
    default:
        qCWarning(lcTelvoraApp) << "Unknown touch packet" << int(packet.touchType());
        return;
    }
    if (packet.touchPoints().isEmpty()) {
        qCDebug(lcTelvoraApp) << "Touch packet without points ignored";
        return;
    }

    const QPointF screenOrigin = globalOrigin();
    QList<QTouchEvent::TouchPoint> points;
    for (const TouchPacket::TouchPoint &wirePoint : packet.touchPoints()) {
        const QPointF position(wirePoint.pos.x, wirePoint.pos.y);
        const QPointF lastPosition(wirePoint.lastPos.x, wirePoint.lastPos.y);
        const QPointF startPosition(wirePoint.startPos.x, wirePoint.startPos.y);
        QTouchEvent::TouchPoint point(wirePoint.id);
        point.setPos(position);
        point.setScenePos(position);
        point.setScreenPos(screenOrigin + position);
        point.setLastPos(lastPosition);
        point.setLastScenePos(lastPosition);
        point.setLastScreenPos(screenOrigin + lastPosition);
        point.setStartPos(startPosition);
        point.setStartScenePos(startPosition);
        point.setStartScreenPos(screenOrigin + startPosition);
        point.setNormalizedPos(normalized(position));
        point.setLastNormalizedPos(normalized(lastPosition));
        point.setStartNormalizedPos(normalized(startPosition));
        point.setPressure(1);
        point.setState(wirePoint.state);
        points.append(point);
    }
    postTouchEvent(type, packet.getQtModifiers(), packet.touchStates(), points);
}

void huxInputReplayer::moveGesturePoint(QTouchEvent::TouchPoint &point, const QPointF &position,
                                        const QPointF &scenePosition) const
{
    huxSyntheticInput::advanceTouchPoint(
        point, { position, scenePosition, globalOrigin() + scenePosition, normalized(position) },
        Qt::TouchPointMoved);
}

void huxInputReplayer::replayGesture(const GesturePacket &packet)
{
    QTouchEvent::TouchPoint &first = m_gesturePoints[0];
    QTouchEvent::TouchPoint &second = m_gesturePoints[1];
    const QPointF center = (first.pos() + second.pos()) / 2;
    const QPointF sceneCenter = (first.scenePos() + second.scenePos()) / 2;

    // gesture types are Qt's native gesture types
    switch (Qt::NativeGestureType(packet.gestureType())) {
    case Qt::BeginNativeGesture: {
        const QPointF position(packet.posX(), packet.posY());
        const QPointF scenePosition(packet.windowPosX(), packet.windowPosY());
        const QPointF screenOrigin = globalOrigin();
        for (int i = 0; i < m_gesturePoints.size(); ++i) {
            // the two fingers start 1 pixel apart around the gesture position
            const QPointF offset(i == 0 ? -0.5 : 0.5, 0);
            m_gesturePoints[i] = huxSyntheticInput::pressedTouchPoint(
                i,
                { position + offset, scenePosition + offset, screenOrigin + scenePosition + offset,
                  normalized(position + offset) });
        }
        QWidget *receiver = m_servedWindow->childAt(m_gesturePoints.first().pos().toPoint());
        if (receiver) {
            m_gesture.beginTouch(receiver, replayTouchDevice(), localTo(receiver, m_gesturePoints),
                                 packet.getQtModifiers());
        } else {
            m_gesture.end();
        }
        return;
    }
    case Qt::EndNativeGesture:
        // the points are lifted where they stand
        m_gesture.endTouch();
        return;
    case Qt::PanNativeGesture: {
        const QPointF delta(packet.deltaPixelsX(), packet.deltaPixelsY());
        for (QTouchEvent::TouchPoint &point : m_gesturePoints)
            moveGesturePoint(point, point.pos() + delta, point.scenePos() + delta);
        break;
    }
    case Qt::ZoomNativeGesture: {
        const qreal factor = 2 * qreal(packet.value()) + 1;
        for (QTouchEvent::TouchPoint &point : m_gesturePoints) {
            moveGesturePoint(point, center + (point.pos() - center) * factor,
                             sceneCenter + (point.scenePos() - sceneCenter) * factor);
        }
        break;
    }
    case Qt::RotateNativeGesture: {
        const qreal angle = -qreal(packet.value()) * M_PI / 180;
        for (QTouchEvent::TouchPoint &point : m_gesturePoints) {
            moveGesturePoint(point, center + rotated(point.pos() - center, angle),
                             sceneCenter + rotated(point.scenePos() - sceneCenter, angle));
        }
        break;
    }
    default:
        return;
    }
    if (QWidget *receiver = m_gesture.target()) {
        m_gesture.setTouchPoints(localTo(receiver, m_gesturePoints));
        m_gesture.sendTouchUpdate();
    }
}

QList<QTouchEvent::TouchPoint>
huxInputReplayer::localTo(const QWidget *receiver, QList<QTouchEvent::TouchPoint> points) const
{
    const QPointF origin = originInServedWindow(receiver);
    for (QTouchEvent::TouchPoint &point : points) {
        point.setPos(point.pos() - origin);
        point.setLastPos(point.lastPos() - origin);
        point.setStartPos(point.startPos() - origin);
    }
    return points;
}

void huxInputReplayer::postTouchEvent(QEvent::Type type, Qt::KeyboardModifiers modifiers,
                                      Qt::TouchPointStates states,
                                      const QList<QTouchEvent::TouchPoint> &points)
{
    QWidget *receiver = m_servedWindow->childAt(points.first().pos().toPoint());
    if (!receiver)
        return;
    QCoreApplication::postEvent(
        receiver,
        new QTouchEvent(type, replayTouchDevice(), modifiers, states, localTo(receiver, points)));
}
