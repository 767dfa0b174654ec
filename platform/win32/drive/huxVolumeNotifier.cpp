#include "huxVolumeNotifier.h"

#include "win32driveLogging.h"

#include <QFile>
#include <QSocketNotifier>

class huxVolumeNotifierPrivate
{
public:
    QList<huxMountEntry> readVolumes();

    QFile table;
    QScopedPointer<QSocketNotifier> notifier;
    QList<huxMountEntry> volumes;
};

QList<huxMountEntry> huxVolumeNotifierPrivate::readVolumes()
{
    // reading the table from its start again also clears the change flag
    table.seek(0);
    QList<huxMountEntry> result;
    const QList<huxMountEntry> entries = huxMountTable::parse(table.readAll());
    for (const huxMountEntry &entry : entries) {
        if (entry.isBlockDevice())
            result.append(entry);
    }
    return result;
}

huxVolumeNotifier::huxVolumeNotifier(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVolumeNotifierPrivate)
{ }

huxVolumeNotifier::~huxVolumeNotifier() = default;

bool huxVolumeNotifier::start(const QString &mountTablePath)
{
    Q_D(huxVolumeNotifier);
    stop();
    d->table.setFileName(mountTablePath);
    if (!d->table.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCWarning(lcHuxWin32Drive)
            << "Cannot watch the mount table" << mountTablePath << ':' << d->table.errorString();
        return false;
    }
    d->volumes = d->readVolumes();
    d->notifier.reset(new QSocketNotifier(d->table.handle(), QSocketNotifier::Exception));
    connect(d->notifier.data(), &QSocketNotifier::activated, this,
            &huxVolumeNotifier::onTableChanged);
    return true;
}

void huxVolumeNotifier::stop()
{
    Q_D(huxVolumeNotifier);
    d->notifier.reset();
    d->table.close();
}

bool huxVolumeNotifier::isWatching() const
{
    Q_D(const huxVolumeNotifier);
    return !d->notifier.isNull();
}

QList<huxMountEntry> huxVolumeNotifier::volumes() const
{
    Q_D(const huxVolumeNotifier);
    return d->volumes;
}

void huxVolumeNotifier::onTableChanged()
{
    Q_D(huxVolumeNotifier);
    const QList<huxMountEntry> current = d->readVolumes();
    QStringList unmounted;
    for (const huxMountEntry &entry : qAsConst(d->volumes)) {
        if (!current.contains(entry))
            unmounted.append(entry.mountPoint);
    }
    QStringList mounted;
    for (const huxMountEntry &entry : current) {
        if (!d->volumes.contains(entry))
            mounted.append(entry.mountPoint);
    }
    d->volumes = current;
    if (!unmounted.isEmpty())
        emit volumesUnmounted(unmounted);
    if (!mounted.isEmpty())
        emit volumesMounted(mounted);
}
