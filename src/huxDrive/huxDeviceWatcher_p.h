#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxDrive API. It may change without notice.
//

// The private part of huxDeviceWatcher.

#include "huxDeviceChangeEvent.h"
#include "huxVolumeNotifier.h"

#include <QList>
#include <QObject>
#include <QPointer>

class huxDeviceWatcher;

class huxDeviceWatcherPrivate : public QObject
{
    Q_OBJECT
public:
    explicit huxDeviceWatcherPrivate(huxDeviceWatcher *watcher);

    void emitDeviceAdded(const QString &device);
    void emitDeviceChanged(const QString &device);
    void emitDeviceRemoved(const QString &device);

    // the drives of one change: signals first, then one event per drive and receiver
    void report(huxDeviceChangeEvent::Action action, const QStringList &drives);

    QList<QPointer<QObject>> receivers;
    huxDeviceWatcher *q_ptr;
    huxVolumeNotifier volumes;
    bool running = false;

private:
    void invoke(const char *signal, const QString &device);
};
