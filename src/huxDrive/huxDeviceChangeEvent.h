#pragma once

#include "huxDrive_export.h"

#include <QEvent>
#include <QString>

/*!
 * Posted by huxDeviceWatcher to each registered receiver when a volume
 * arrives or goes: one event object per receiver and drive.
 */
class HUXDRIVE_EXPORT huxDeviceChangeEvent : public QEvent
{
public:
    enum Action : qint32 { DeviceAdded = 0, DeviceRemoved = 1 };

    huxDeviceChangeEvent(Action action, const QString &device);
    huxDeviceChangeEvent(const huxDeviceChangeEvent &other);
    huxDeviceChangeEvent &operator=(const huxDeviceChangeEvent &other);
    ~huxDeviceChangeEvent() override;

    Action action() const;
    // the drive: the mount point of the volume
    QString device() const;

    // the event type, registered with Qt on first use
    static QEvent::Type registeredType();

private:
    Action m_action;
    QString m_device;
};
