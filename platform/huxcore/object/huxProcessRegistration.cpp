#include "huxProcessRegistration_p.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
struct Registrations
{
    QMutex mutex;
    QVector<huxProcessRegistration::Entry> entries;
};

// made on first use, so that a registration in any source of the library may
// run before the others are initialized
Registrations &registrations()
{
    static Registrations instance;
    return instance;
}
} // namespace

huxProcessRegistration::huxProcessRegistration(const QString &identifier,
                                               const huxAbstractProcessFactory::Creator &creator)
{
    Registrations &all = registrations();
    QMutexLocker locker(&all.mutex);
    all.entries.append({ identifier, creator });
}

QVector<huxProcessRegistration::Entry> huxProcessRegistration::entries()
{
    Registrations &all = registrations();
    QMutexLocker locker(&all.mutex);
    return all.entries;
}
