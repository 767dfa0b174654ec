#include "huxCDRomEjector.h"

#include "huxDriveLogging.h"
#include "huxOpticalDrive.h"

#include <QFutureWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent>

class huxCDRomEjectorPrivate
{
public:
    // runs on a pool thread; the mutex keeps two ejects from overlapping
    static bool s_ejectCdRom(const QString &drive, QMutex *mutex);

    QMutex mutex;
    QFutureWatcher<bool> watcher;
    bool ejectActive = false;
};

bool huxCDRomEjectorPrivate::s_ejectCdRom(const QString &drive, QMutex *mutex)
{
    QMutexLocker locker(mutex);
    if (drive.isEmpty()) {
        qCWarning(lcHuxDrive) << "No drive path given, cannot eject drive";
        return false;
    }
    return huxOpticalDrive::eject(drive);
}

huxCDRomEjector::huxCDRomEjector(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxCDRomEjectorPrivate)
{
    Q_D(huxCDRomEjector);
    connect(&d->watcher, &QFutureWatcher<bool>::finished, this, &huxCDRomEjector::onEjectCompleted);
}

huxCDRomEjector::~huxCDRomEjector()
{
    Q_D(huxCDRomEjector);
    d->watcher.waitForFinished();
}

bool huxCDRomEjector::ejectIsActive() const
{
    Q_D(const huxCDRomEjector);
    return d->ejectActive;
}

void huxCDRomEjector::requestEject(const QString &drive, bool blocking)
{
    Q_D(huxCDRomEjector);
    if (d->ejectActive) {
        qCWarning(lcHuxDrive) << "Eject process currently running, ignoring new request";
        return;
    }
    d->ejectActive = true;
    qCDebug(lcHuxDrive) << "ejecting drive:" << drive;
    d->watcher.setFuture(
        QtConcurrent::run(&huxCDRomEjectorPrivate::s_ejectCdRom, drive, &d->mutex));
    if (blocking)
        d->watcher.waitForFinished();
}

void huxCDRomEjector::onEjectCompleted()
{
    Q_D(huxCDRomEjector);
    d->ejectActive = false;
    emit ejectCompleted(d->watcher.result());
}
