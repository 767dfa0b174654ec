#include "huxDeviceChangeEvent.h"

huxDeviceChangeEvent::huxDeviceChangeEvent(Action action, const QString &device)
    : QEvent(registeredType())
    , m_action(action)
    , m_device(device)
{ }

huxDeviceChangeEvent::huxDeviceChangeEvent(const huxDeviceChangeEvent &other) = default;
huxDeviceChangeEvent &huxDeviceChangeEvent::operator=(const huxDeviceChangeEvent &other) = default;
huxDeviceChangeEvent::~huxDeviceChangeEvent() = default;

huxDeviceChangeEvent::Action huxDeviceChangeEvent::action() const
{
    return m_action;
}

QString huxDeviceChangeEvent::device() const
{
    return m_device;
}

QEvent::Type huxDeviceChangeEvent::registeredType()
{
    // a function-local static: registered once, safely, whichever thread comes first
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(-1));
    return type;
}
