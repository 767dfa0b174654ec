#include "huxAbstractVideoEncoderFactory.h"

#include "huxFactorySingleton.h"
#include "huxTypeRegistry.h"

#include <QStringList>

namespace {
huxFactorySingleton<huxAbstractVideoEncoderFactory> singleton;
} // namespace

huxAbstractVideoEncoderFactory::huxAbstractVideoEncoderFactory()
    : m_registry(new huxTypeRegistry<huxAbstractVideoEncoder>)
{ }

huxAbstractVideoEncoderFactory::~huxAbstractVideoEncoderFactory() = default;

huxAbstractVideoEncoderFactory *huxAbstractVideoEncoderFactory::instance()
{
    return singleton.instance();
}

void huxAbstractVideoEncoderFactory::destroy()
{
    singleton.destroy();
}

bool huxAbstractVideoEncoderFactory::isSingletonNull()
{
    return singleton.isNull();
}

void huxAbstractVideoEncoderFactory::destroyObject()
{
    destroy();
}

bool huxAbstractVideoEncoderFactory::registerEncoderType(const QString &type, Creator creator)
{
    return m_registry->registerType(type, creator);
}

QList<QString> huxAbstractVideoEncoderFactory::creators() const
{
    return m_registry->types();
}

QString huxAbstractVideoEncoderFactory::unknownTypeError(const QString &type) const
{
    const QStringList types(m_registry->types());
    if (type.isEmpty() || types.contains(type))
        return QString();
    return QStringLiteral("Unknown video encoder \"%1\" (known: %2; none for JPEG images)")
        .arg(type, types.join(QStringLiteral(", ")));
}

huxAbstractVideoEncoder *huxAbstractVideoEncoderFactory::create(const QString &type)
{
    return m_registry->create(type);
}
