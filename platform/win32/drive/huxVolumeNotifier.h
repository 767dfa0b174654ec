#pragma once

#include "huxMountTable.h"
#include "win32drive_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QStringList>

class huxVolumeNotifierPrivate;

/*!
 * Tells when volumes of block devices (discs, sticks, disc images on loop
 * devices) are mounted or unmounted, as the volume arrival and removal
 * messages do on Windows.
 *
 * The kernel flags the mount table as changed (an exceptional condition on
 * its open file); the notifier then reads the table again and compares it
 * with the last one it read. Each signal lists the mount points of one
 * change, in the order of the mount table. Runs in the notifier's thread,
 * which needs an event loop.
 */
class WIN32DRIVE_EXPORT huxVolumeNotifier : public QObject
{
    Q_OBJECT
public:
    explicit huxVolumeNotifier(QObject *parent = nullptr);
    ~huxVolumeNotifier() override;

    // Takes the current table as the starting point and begins watching;
    // false (with a warning) when the mount table cannot be opened.
    bool start(const QString &mountTablePath = huxMountTable::defaultPath());
    void stop();
    bool isWatching() const;

    // the block-device entries of the last table read
    QList<huxMountEntry> volumes() const;

signals:
    void volumesMounted(const QStringList &mountPoints);
    void volumesUnmounted(const QStringList &mountPoints);

private:
    void onTableChanged();

    Q_DECLARE_PRIVATE(huxVolumeNotifier)
    QScopedPointer<huxVolumeNotifierPrivate> d_ptr;
};
