#pragma once

#include "win32drive_export.h"

#include <QString>

/*!
 * Media status, media removal and the drive's own names for an optical or
 * removable drive.
 *
 * A drive is named by its mount point ("/media/cdrom") or by its device node
 * ("/dev/sr0", "/dev/cdrom"); the functions find the other name through the
 * mount table, and for a mount point without a medium through /etc/fstab.
 * Every call blocks while the device answers; none keeps the device open.
 */
class WIN32DRIVE_EXPORT huxOpticalDrive
{
public:
    enum MediaStatus { MediaError = -1, NoDisc = 0, TrayOpen = 1, MediaReady = 2 };

    // the block device node of the drive; empty when there is none
    static QString devicePath(const QString &drive);
    // the folder where the drive's medium is mounted: the drive itself when
    // it names a folder, the last mount point of a device node, or empty
    static QString mountPoint(const QString &drive);
    // the first optical drive of the machine ("/dev/sr0"), or empty
    static QString findCdRomDrive();

    // the status of the drive's medium; MediaError when the drive is not an
    // optical drive or cannot be asked
    static MediaStatus mediaStatus(const QString &drive);

    // whether the device can lose its medium: an optical drive or a device
    // the kernel marks removable
    static bool isRemovable(const QString &devicePath);

    // Unmounts every volume of the drive (retrying while it is busy, for up to
    // ten seconds), unlocks the door and ejects the medium. False, with a
    // warning, when the drive is not removable or any step fails.
    static bool eject(const QString &drive);

private:
    huxOpticalDrive() = delete;
};
