#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxDrive API. It may change without notice.
//

// The private part of huxCDRomStatusWatcher.

#include "huxCDRomStatusWatcher.h"

#include <functional>

class QTimer;

class HUXDRIVE_TEST_EXPORT huxCDRomStatusWatcherPrivate
{
public:
    using StatusQuery =
        std::function<huxCDRomStatusWatcher::DriveMediaStatus(const QString &drive)>;

    static huxCDRomStatusWatcherPrivate *get(huxCDRomStatusWatcher *watcher)
    {
        return watcher->d_func();
    }
    // asks the drive itself
    static huxCDRomStatusWatcher::DriveMediaStatus queryDrive(const QString &drive);

    void pollDriveStatus();

    huxCDRomStatusWatcher *q_ptr = nullptr;
    QTimer *pollTimer = nullptr;
    QString drive;
    huxCDRomStatusWatcher::DriveMediaStatus lastStatus =
        huxCDRomStatusWatcher::MediaStatusNotPolled;
    // where the status comes from; tests put a scripted drive here
    StatusQuery queryMediaStatus = &queryDrive;
};
