#include "huxAbstractVideoDecoderFactory.h"

#include "huxFactorySingleton.h"
#include "huxTypeRegistry.h"

namespace {
huxFactorySingleton<huxAbstractVideoDecoderFactory> singleton;
} // namespace

huxAbstractVideoDecoderFactory::huxAbstractVideoDecoderFactory()
    : m_registry(new huxTypeRegistry<huxAbstractVideoDecoder>)
{ }

huxAbstractVideoDecoderFactory::~huxAbstractVideoDecoderFactory() = default;

huxAbstractVideoDecoderFactory *huxAbstractVideoDecoderFactory::instance()
{
    return singleton.instance();
}

void huxAbstractVideoDecoderFactory::destroy()
{
    singleton.destroy();
}

bool huxAbstractVideoDecoderFactory::isSingletonNull()
{
    return singleton.isNull();
}

void huxAbstractVideoDecoderFactory::destroyObject()
{
    destroy();
}

bool huxAbstractVideoDecoderFactory::registerDecoderType(const QString &type, Creator creator)
{
    return m_registry->registerType(type, creator);
}

QList<QString> huxAbstractVideoDecoderFactory::creators() const
{
    return m_registry->types();
}

huxAbstractVideoDecoder *huxAbstractVideoDecoderFactory::create(const QString &type)
{
    return m_registry->create(type);
}
