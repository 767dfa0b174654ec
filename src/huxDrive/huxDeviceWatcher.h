#pragma once

#include "huxDrive_export.h"

#include <QObject>
#include <QScopedPointer>

class huxDeviceWatcherPrivate;
class huxSingletonAccess;

/*!
 * The process-wide notifier of volumes that are mounted and unmounted: an
 * inserted disc, a plugged stick, a disc image. Each affected drive (its
 * mount point) is reported by deviceAdded()/deviceRemoved() and by a
 * huxDeviceChangeEvent posted, at high priority, to every registered
 * receiver that still exists. When one change brings several drives, the
 * signals for all of them come first, then the events, drive by drive and
 * receiver by receiver in registration order.
 *
 * The watcher lives in the thread of the first instance() call; start() must
 * be called in a thread with an event loop, where the reports are made.
 */
class HUXDRIVE_EXPORT huxDeviceWatcher : public QObject
{
    Q_OBJECT
public:
    static huxDeviceWatcher *instance();
    static void destroy();
    static bool isSingletonNull();

    // false (and not running) when the volumes cannot be watched
    bool start();
    // always succeeds
    bool stop();
    bool isRunning() const;

    // Receivers are never removed; one that has been deleted is skipped.
    void appendEventReceiver(QObject *receiver);

signals:
    void deviceAdded(const QString &dev);
    // offered to hosts; no change of the mount table reports it
    void deviceChanged(const QString &dev);
    void deviceRemoved(const QString &dev);

protected:
    explicit huxDeviceWatcher(QObject *parent = nullptr);
    ~huxDeviceWatcher() override;
    void destroyObject();

private:
    friend class huxSingletonAccess;
    Q_DECLARE_PRIVATE(huxDeviceWatcher)
    QScopedPointer<huxDeviceWatcherPrivate> d_ptr;
};
