#pragma once

#include "huxDrive_export.h"

#include <QObject>
#include <QScopedPointer>

class huxCDRomStatusWatcherPrivate;

/*!
 * Polls the media status of one optical drive once a second and signals each
 * change. Meant to live in a thread of its own whose started() signal runs
 * initialize(); every signal is emitted from that thread. The first poll
 * only records the status. With an empty drive text the first optical drive
 * of the machine is polled, looked up again at every poll.
 */
class HUXDRIVE_EXPORT huxCDRomStatusWatcher : public QObject
{
    Q_OBJECT
public:
    enum DriveMediaStatus : qint32 {
        MediaStatusNotPolled = -2,
        MediaStatusError = -1,
        MediaStatusNoDisc = 0,
        MediaStatusTrayOpen = 1,
        MediaStatusReady = 2
    };
    Q_ENUM(DriveMediaStatus)

    // drive: a mount point or a device node ("/dev/sr0"); may be empty
    explicit huxCDRomStatusWatcher(const QString &drive, QObject *parent = nullptr);
    ~huxCDRomStatusWatcher() override;

public slots:
    void initialize();

signals:
    void driveError();
    void driveNoDisk();
    void driveOpen();
    void driveReady();
    void driveNotReady();

protected slots:
    void onCDStatusPollingTimeout();

private:
    Q_DECLARE_PRIVATE(huxCDRomStatusWatcher)
    QScopedPointer<huxCDRomStatusWatcherPrivate> d_ptr;
};
