#include "huxOpticalDrive.h"

#include "huxMountTable.h"
#include "win32driveLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
constexpr int unmountAttempts = 20;
constexpr int unmountRetryMs = 500;

bool isDeviceNode(const QString &drive)
{
    return drive.startsWith(QLatin1String("/dev/"));
}

// device nodes compare by what their links lead to (/dev/cdrom -> /dev/sr0)
QString canonicalDevice(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

class DeviceHandle
{
public:
    explicit DeviceHandle(const QString &device)
        : m_fd(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    { }
    ~DeviceHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    Q_DISABLE_COPY(DeviceHandle)
    int m_fd;
};

QString readSysfsFlag(const QString &folder)
{
    QFile file(folder + QStringLiteral("/removable"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed())
                                          : QString();
}

bool unmount(const QString &mountPoint)
{
    const QByteArray path = QFile::encodeName(mountPoint);
    for (int attempt = 1; attempt <= unmountAttempts; ++attempt) {
        if (::umount2(path.constData(), 0) == 0)
            return true;
        const int error = errno;
        if (error != EBUSY || attempt == unmountAttempts) {
            qCWarning(lcHuxWin32Drive)
                << "Cannot unmount" << mountPoint << ':' << qt_error_string(error);
            return false;
        }
        QThread::msleep(unmountRetryMs);
    }
    return false;
}
} // namespace

QString huxOpticalDrive::devicePath(const QString &drive)
{
    if (drive.isEmpty())
        return {};
    if (isDeviceNode(drive))
        return drive;
    const QString folder = QDir::cleanPath(drive);
    QString device;
    const QList<huxMountEntry> mounted = huxMountTable::read();
    for (const huxMountEntry &entry : mounted) {
        if (entry.mountPoint == folder)
            device = entry.device; // the last mount on a folder is the visible one
    }
    if (device.isEmpty()) {
        const QList<huxMountEntry> configured = huxMountTable::read(QStringLiteral("/etc/fstab"));
        for (const huxMountEntry &entry : configured) {
            if (QDir::cleanPath(entry.mountPoint) == folder)
                device = entry.device;
        }
    }
    return isDeviceNode(device) ? device : QString();
}

QString huxOpticalDrive::mountPoint(const QString &drive)
{
    if (!isDeviceNode(drive))
        return drive;
    const QString device = canonicalDevice(drive);
    QString folder;
    const QList<huxMountEntry> mounted = huxMountTable::read();
    for (const huxMountEntry &entry : mounted) {
        if (entry.isBlockDevice() && canonicalDevice(entry.device) == device)
            folder = entry.mountPoint;
    }
    return folder;
}

QString huxOpticalDrive::findCdRomDrive()
{
    QStringList drives = QDir(QStringLiteral("/sys/block"))
                             .entryList({ QStringLiteral("sr*") }, QDir::AllEntries | QDir::System);
    std::sort(drives.begin(), drives.end(), [](const QString &a, const QString &b) {
        return a.mid(2).toInt() < b.mid(2).toInt();
    });
    for (const QString &name : qAsConst(drives)) {
        const QString device = QStringLiteral("/dev/") + name;
        if (QFileInfo::exists(device))
            return device;
    }
    return {};
}

huxOpticalDrive::MediaStatus huxOpticalDrive::mediaStatus(const QString &drive)
{
    const QString device = devicePath(drive.isEmpty() ? findCdRomDrive() : drive);
    if (device.isEmpty())
        return MediaError;
    DeviceHandle handle(device);
    if (!handle.isOpen())
        return MediaError;
    switch (::ioctl(handle.fd(), CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
    case CDS_NO_DISC:
        return NoDisc;
    case CDS_TRAY_OPEN:
        return TrayOpen;
    case CDS_DISC_OK:
        return MediaReady;
    default: // no information, drive not ready, or not an optical drive
        return MediaError;
    }
}

bool huxOpticalDrive::isRemovable(const QString &devicePath)
{
    const QString name = QFileInfo(canonicalDevice(devicePath)).fileName();
    if (name.isEmpty() || !isDeviceNode(devicePath))
        return false;
    if (name.startsWith(QLatin1String("sr")))
        return true;
    // a partition carries the flag of the disk it lies on
    const QString folder =
        QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    QString flag = readSysfsFlag(folder);
    if (flag.isEmpty())
        flag = readSysfsFlag(QFileInfo(folder).absolutePath());
    return flag == QLatin1String("1");
}

bool huxOpticalDrive::eject(const QString &drive)
{
    const QString device = devicePath(drive);
    if (device.isEmpty() || !isRemovable(device)) {
        qCWarning(lcHuxWin32Drive) << "Cannot eject.  Drive type is incorrect." << drive;
        return false;
    }
    const QString canonical = canonicalDevice(device);
    const QList<huxMountEntry> mounted = huxMountTable::read();
    // the most recent mount first, as they stack
    for (auto it = mounted.crbegin(); it != mounted.crend(); ++it) {
        if (it->isBlockDevice() && canonicalDevice(it->device) == canonical
            && !unmount(it->mountPoint))
            return false;
    }
    DeviceHandle handle(device);
    if (!handle.isOpen()) {
        qCWarning(lcHuxWin32Drive) << "Cannot open" << device << ':' << qt_error_string(errno);
        return false;
    }
    if (::ioctl(handle.fd(), CDROM_LOCKDOOR, 0) < 0)
        qCDebug(lcHuxWin32Drive) << "Cannot unlock the door of" << device << ':'
                                 << qt_error_string(errno);
    if (::ioctl(handle.fd(), CDROMEJECT, 0) < 0) {
        qCWarning(lcHuxWin32Drive) << "Cannot eject" << device << ':' << qt_error_string(errno);
        return false;
    }
    return true;
}
