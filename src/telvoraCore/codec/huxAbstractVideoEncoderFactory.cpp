#include "huxAbstractVideoEncoderFactory.h"

#include "huxFactorySingleton.h"
#include "huxTypeRegistry.h"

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

huxAbstractVideoEncoder *huxAbstractVideoEncoderFactory::create(const QString &type)
{
    return m_registry->create(type);
}
