#include "huxDeviceWatcher.h"

#include "huxDeviceWatcher_p.h"
#include "huxDriveLogging.h"
#include "huxFactorySingleton.h"

#include <QCoreApplication>

namespace {
// lives in the thread of its first caller, where start() makes its reports
huxFactorySingleton<huxDeviceWatcher> singleton;
} // namespace

huxDeviceWatcherPrivate::huxDeviceWatcherPrivate(huxDeviceWatcher *watcher)
    : q_ptr(watcher)
{
    connect(&volumes, &huxVolumeNotifier::volumesMounted, this, [this](const QStringList &drives) {
        report(huxDeviceChangeEvent::DeviceAdded, drives);
    });
    connect(
        &volumes, &huxVolumeNotifier::volumesUnmounted, this,
        [this](const QStringList &drives) { report(huxDeviceChangeEvent::DeviceRemoved, drives); });
}

void huxDeviceWatcherPrivate::invoke(const char *signal, const QString &device)
{
    if (!QMetaObject::invokeMethod(q_ptr, signal, Qt::AutoConnection, Q_ARG(QString, device)))
        qCWarning(lcHuxDrive, "invoke %s failed", signal);
}

void huxDeviceWatcherPrivate::emitDeviceAdded(const QString &device)
{
    invoke("deviceAdded", device);
}

void huxDeviceWatcherPrivate::emitDeviceChanged(const QString &device)
{
    invoke("deviceChanged", device);
}

void huxDeviceWatcherPrivate::emitDeviceRemoved(const QString &device)
{
    invoke("deviceRemoved", device);
}

void huxDeviceWatcherPrivate::report(huxDeviceChangeEvent::Action action, const QStringList &drives)
{
    for (const QString &drive : drives) {
        if (action == huxDeviceChangeEvent::DeviceAdded)
            emitDeviceAdded(drive);
        else
            emitDeviceRemoved(drive);
    }
    for (const QString &drive : drives) {
        for (const QPointer<QObject> &receiver : qAsConst(receivers)) {
            if (receiver)
                QCoreApplication::postEvent(receiver, new huxDeviceChangeEvent(action, drive),
                                            Qt::HighEventPriority);
        }
    }
}

huxDeviceWatcher *huxDeviceWatcher::instance()
{
    return singleton.instance();
}

void huxDeviceWatcher::destroy()
{
    singleton.destroy();
}

bool huxDeviceWatcher::isSingletonNull()
{
    return singleton.isNull();
}

void huxDeviceWatcher::destroyObject()
{
    destroy();
}

huxDeviceWatcher::huxDeviceWatcher(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxDeviceWatcherPrivate(this))
{
    huxDeviceChangeEvent::registeredType();
}

huxDeviceWatcher::~huxDeviceWatcher() = default;

bool huxDeviceWatcher::start()
{
    Q_D(huxDeviceWatcher);
    // a second start begins again from the current mount table
    d->running = d->volumes.start();
    if (!d->running)
        stop();
    return d->running;
}

bool huxDeviceWatcher::stop()
{
    Q_D(huxDeviceWatcher);
    d->volumes.stop();
    d->running = false;
    return true;
}

bool huxDeviceWatcher::isRunning() const
{
    Q_D(const huxDeviceWatcher);
    return d->running;
}

void huxDeviceWatcher::appendEventReceiver(QObject *receiver)
{
    Q_D(huxDeviceWatcher);
    d->receivers.append(receiver);
}
