#include "huxAbstractObject.h"

#include "huxcoreLogging.h"

#include <QDebug>

huxAbstractObject::huxAbstractObject(huxAbstractObject *parent)
    : QObject(parent)
{
}

huxAbstractObject::~huxAbstractObject() = default;

void huxAbstractObject::retain()
{
    m_references.ref();
}

void huxAbstractObject::release()
{
    const int remaining = m_references.fetchAndAddOrdered(-1) - 1;
    if (remaining == 0) {
        delete this;
    } else if (remaining < 0) {
        m_references.ref();
        qCWarning(lcHuxCore) << "Release of an object that nobody retained:" << this;
    }
}

int huxAbstractObject::referenceCount() const
{
    return m_references.loadAcquire();
}

QString huxAbstractObject::description() const
{
    return QString();
}

QString huxAbstractObject::name() const
{
    return objectName().isEmpty() ? identifier() : objectName();
}

void huxAbstractObject::onPropertyEnumSet(const QString &, const QString &)
{
}

void huxAbstractObject::onMetadataSet(const QString &, const QVariant &)
{
}

QDebug operator<<(QDebug debug, const huxAbstractObject *object)
{
    QDebugStateSaver saver(debug);
    if (!object)
        return debug << "huxAbstractObject(nullptr)";
    debug.nospace() << object->metaObject()->className() << '(' << static_cast<const void *>(object)
                    << ", identifier=" << object->identifier() << ", name=" << object->name()
                    << ", references=" << object->referenceCount() << ')';
    return debug;
}
