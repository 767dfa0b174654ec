#include "huxAbstractProcessFactory.h"

#include "huxAbstractProcess.h"
#include "huxFactorySingleton.h"
#include "huxProcessRegistration_p.h"
#include "huxcoreLogging.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

class huxAbstractProcessFactoryPrivate
{
public:
    mutable QMutex mutex;
    QHash<QString, huxAbstractProcessFactory::Creator> creators;
};

namespace {
huxFactorySingleton<huxAbstractProcessFactory> singleton;
} // namespace

huxAbstractProcessFactory *huxAbstractProcessFactory::instance()
{
    return singleton.instance();
}

void huxAbstractProcessFactory::destroy()
{
    singleton.destroy();
}

bool huxAbstractProcessFactory::isSingletonNull()
{
    return singleton.isNull();
}

void huxAbstractProcessFactory::destroyObject()
{
    destroy();
}

huxAbstractProcessFactory::huxAbstractProcessFactory()
    : d_ptr(new huxAbstractProcessFactoryPrivate)
{
    // the processes the framework itself provides, registered from their own folders
    const QVector<huxProcessRegistration::Entry> provided = huxProcessRegistration::entries();
    for (const huxProcessRegistration::Entry &entry : provided)
        registerProcess(entry.identifier, entry.creator);
}

huxAbstractProcessFactory::~huxAbstractProcessFactory() = default;

bool huxAbstractProcessFactory::registerProcess(const QString &identifier, const Creator &creator)
{
    Q_D(huxAbstractProcessFactory);
    QMutexLocker locker(&d->mutex);
    if (!creator || identifier.isEmpty() || d->creators.contains(identifier))
        return false;
    d->creators.insert(identifier, creator);
    return true;
}

bool huxAbstractProcessFactory::isRegistered(const QString &identifier) const
{
    Q_D(const huxAbstractProcessFactory);
    QMutexLocker locker(&d->mutex);
    return d->creators.contains(identifier);
}

QStringList huxAbstractProcessFactory::identifiers() const
{
    Q_D(const huxAbstractProcessFactory);
    QMutexLocker locker(&d->mutex);
    return d->creators.keys();
}

huxAbstractProcess *huxAbstractProcessFactory::create(const QString &identifier) const
{
    Q_D(const huxAbstractProcessFactory);
    Creator creator;
    {
        QMutexLocker locker(&d->mutex);
        creator = d->creators.value(identifier);
    }
    // callers decide whether a missing process is worth a warning
    return creator ? creator() : nullptr;
}

huxSmartPointer<huxAbstractProcess>
huxAbstractProcessFactory::createSmartPointer(const QString &identifier) const
{
    return huxSmartPointer<huxAbstractProcess>(create(identifier));
}
