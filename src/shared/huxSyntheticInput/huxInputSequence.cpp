#include "huxInputSequence.h"

#include <QCoreApplication>
#include <QMouseEvent>

huxInputSequence::Delivery huxInputSequence::sending()
{
    return [](QWidget *target, std::unique_ptr<QEvent> event) {
        QCoreApplication::sendEvent(target, event.get());
    };
}

huxInputSequence::Delivery huxInputSequence::posting()
{
    return [](QWidget *target, std::unique_ptr<QEvent> event) {
        QCoreApplication::postEvent(target, event.release());
    };
}

huxInputSequence::huxInputSequence(Delivery delivery)
    : m_delivery(std::move(delivery))
{ }

huxInputSequence::~huxInputSequence()
{
    end();
}

QWidget *huxInputSequence::target() const
{
    return isOpen() ? m_target.data() : nullptr;
}

bool huxInputSequence::isOpen() const
{
    return m_target && (m_buttons != Qt::NoButton || !m_touchPoints.isEmpty());
}

Qt::MouseButtons huxInputSequence::buttons() const
{
    return isOpen() ? m_buttons : Qt::NoButton;
}

QList<QTouchEvent::TouchPoint> huxInputSequence::touchPoints() const
{
    return isOpen() ? m_touchPoints : QList<QTouchEvent::TouchPoint>();
}

QPointF huxInputSequence::lastMousePosition() const
{
    return m_lastMousePosition;
}

bool huxInputSequence::targetAlive()
{
    if (!m_target)
        reset();
    return !m_target.isNull();
}

void huxInputSequence::start(QWidget *target)
{
    reset();
    m_target = target;
}

void huxInputSequence::reset()
{
    m_target.clear();
    m_buttons = Qt::NoButton;
    m_touchDevice = nullptr;
    m_touchModifiers = Qt::NoModifier;
    m_touchPoints.clear();
}

// Events are made from the state after the step and the state is settled
// (cleared when the sequence ends) before delivery: a receiver may begin or
// end input from inside its handler and finds the sequence as it is.
void huxInputSequence::deliver(QWidget *target, std::unique_ptr<QEvent> event)
{
    m_delivery(target, std::move(event));
}

std::unique_ptr<QEvent> huxInputSequence::mouseEvent(QEvent::Type type,
                                                     const QPointF &screenPosition,
                                                     Qt::MouseButton button,
                                                     Qt::KeyboardModifiers modifiers)
{
    const QPointF local = screenPosition - huxSyntheticInput::globalOrigin(m_target);
    const QPointF inWindow = screenPosition - huxSyntheticInput::globalOrigin(m_target->window());
    m_lastMousePosition = screenPosition;
    return std::make_unique<QMouseEvent>(type, local, inWindow, screenPosition, button, m_buttons,
                                         modifiers);
}

std::unique_ptr<QEvent> huxInputSequence::touchEvent(QEvent::Type type,
                                                     Qt::TouchPointStates states) const
{
    return std::make_unique<QTouchEvent>(type, m_touchDevice, m_touchModifiers, states,
                                         m_touchPoints);
}

bool huxInputSequence::pressMouse(QWidget *target, const QPointF &screenPosition,
                                  Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                  QEvent::Type type)
{
    if (targetAlive() && (m_target != target || !m_touchPoints.isEmpty()))
        end();
    if (!target)
        return false;
    if (!isOpen())
        start(target);
    m_buttons |= button;
    deliver(target, mouseEvent(type, screenPosition, button, modifiers));
    return true;
}

bool huxInputSequence::moveMouse(const QPointF &screenPosition, Qt::KeyboardModifiers modifiers)
{
    if (!targetAlive() || m_buttons == Qt::NoButton)
        return false;
    deliver(m_target, mouseEvent(QEvent::MouseMove, screenPosition, Qt::NoButton, modifiers));
    return true;
}

bool huxInputSequence::releaseMouse(const QPointF &screenPosition, Qt::MouseButton button,
                                    Qt::KeyboardModifiers modifiers)
{
    if (!targetAlive() || m_buttons == Qt::NoButton)
        return false;
    if (button != Qt::NoButton) {
        releaseOne(screenPosition, button, modifiers);
        return true;
    }
    // each held button in turn, as long as the receiver lets the sequence run
    QWidget *target = m_target;
    while (m_buttons != Qt::NoButton && targetAlive() && m_target == target) {
        const int held = int(m_buttons);
        releaseOne(screenPosition, Qt::MouseButton(held & -held), modifiers);
    }
    return true;
}

void huxInputSequence::releaseOne(const QPointF &screenPosition, Qt::MouseButton button,
                                  Qt::KeyboardModifiers modifiers)
{
    QWidget *target = m_target;
    m_buttons &= ~Qt::MouseButtons(button);
    std::unique_ptr<QEvent> event =
        mouseEvent(QEvent::MouseButtonRelease, screenPosition, button, modifiers);
    if (m_buttons == Qt::NoButton)
        reset();
    deliver(target, std::move(event));
}

bool huxInputSequence::beginTouch(QWidget *target, QTouchDevice *device,
                                  const QList<QTouchEvent::TouchPoint> &points,
                                  Qt::KeyboardModifiers modifiers)
{
    end();
    if (!target || points.isEmpty())
        return false;
    start(target);
    m_touchDevice = device;
    m_touchModifiers = modifiers;
    m_touchPoints = points;
    deliver(target, touchEvent(QEvent::TouchBegin, Qt::TouchPointPressed));
    return true;
}

void huxInputSequence::moveTouchPoints(const QList<huxSyntheticInput::TouchPosition> &positions)
{
    const int count = qMin(positions.size(), m_touchPoints.size());
    for (int i = 0; i < count; ++i)
        huxSyntheticInput::advanceTouchPoint(m_touchPoints[i], positions.at(i),
                                             Qt::TouchPointMoved);
}

void huxInputSequence::setTouchPoints(const QList<QTouchEvent::TouchPoint> &points)
{
    if (!m_touchPoints.isEmpty() && points.size() == m_touchPoints.size())
        m_touchPoints = points;
}

bool huxInputSequence::sendTouchUpdate()
{
    if (!targetAlive() || m_touchPoints.isEmpty())
        return false;
    deliver(m_target, touchEvent(QEvent::TouchUpdate, Qt::TouchPointMoved));
    return true;
}

bool huxInputSequence::updateTouch(const QList<huxSyntheticInput::TouchPosition> &positions)
{
    moveTouchPoints(positions);
    return sendTouchUpdate();
}

bool huxInputSequence::endTouch(const QList<huxSyntheticInput::TouchPosition> &positions)
{
    if (!targetAlive() || m_touchPoints.isEmpty())
        return false;
    const bool placed = positions.size() == m_touchPoints.size();
    for (int i = 0; i < m_touchPoints.size(); ++i) {
        QTouchEvent::TouchPoint &point = m_touchPoints[i];
        const huxSyntheticInput::TouchPosition standing { point.pos(), point.scenePos(),
                                                          point.screenPos(),
                                                          point.normalizedPos() };
        huxSyntheticInput::releaseTouchPoint(point, placed ? positions.at(i) : standing);
    }
    QWidget *target = m_target;
    std::unique_ptr<QEvent> event = touchEvent(QEvent::TouchEnd, Qt::TouchPointReleased);
    reset();
    deliver(target, std::move(event));
    return true;
}

void huxInputSequence::end()
{
    if (!targetAlive())
        return;
    if (!m_touchPoints.isEmpty())
        endTouch();
    else if (m_buttons != Qt::NoButton)
        releaseMouse(m_lastMousePosition);
}
