#include "huxCDRomStatusWatcher.h"

#include "huxCDRomStatusWatcher_p.h"
#include "huxOpticalDrive.h"

#include <QTimer>

namespace {
constexpr int pollIntervalMs = 1000;
}

huxCDRomStatusWatcher::DriveMediaStatus
huxCDRomStatusWatcherPrivate::queryDrive(const QString &drive)
{
    return huxCDRomStatusWatcher::DriveMediaStatus(huxOpticalDrive::mediaStatus(drive));
}

void huxCDRomStatusWatcherPrivate::pollDriveStatus()
{
    const huxCDRomStatusWatcher::DriveMediaStatus status = queryMediaStatus(drive);
    if (status == lastStatus)
        return;
    const bool firstPoll = lastStatus == huxCDRomStatusWatcher::MediaStatusNotPolled;
    lastStatus = status;
    if (firstPoll)
        return;
    switch (status) {
    case huxCDRomStatusWatcher::MediaStatusNoDisc:
        emit q_ptr->driveNoDisk();
        break;
    case huxCDRomStatusWatcher::MediaStatusTrayOpen:
        emit q_ptr->driveOpen();
        break;
    case huxCDRomStatusWatcher::MediaStatusReady:
        emit q_ptr->driveReady();
        break;
    default:
        emit q_ptr->driveNotReady();
        break;
    }
}

huxCDRomStatusWatcher::huxCDRomStatusWatcher(const QString &drive, QObject *parent)
    : QObject(parent)
    , d_ptr(new huxCDRomStatusWatcherPrivate)
{
    Q_D(huxCDRomStatusWatcher);
    d->q_ptr = this;
    d->drive = drive;
}

huxCDRomStatusWatcher::~huxCDRomStatusWatcher() = default;

void huxCDRomStatusWatcher::initialize()
{
    Q_D(huxCDRomStatusWatcher);
    if (d->pollTimer)
        return;
    d->pollTimer = new QTimer(this);
    d->pollTimer->setInterval(pollIntervalMs);
    // a slow device delays the next tick; ticks never stack up
    connect(d->pollTimer, &QTimer::timeout, this, &huxCDRomStatusWatcher::onCDStatusPollingTimeout);
    d->pollTimer->start();
}

void huxCDRomStatusWatcher::onCDStatusPollingTimeout()
{
    Q_D(huxCDRomStatusWatcher);
    d->pollDriveStatus();
}
