#include "VavodiAbstractControllerFactory.h"

#include "huxFactorySingleton.h"
#include "huxTypeRegistry.h"

namespace {
huxFactorySingleton<VavodiAbstractControllerFactory> singleton;
} // namespace

VavodiAbstractControllerFactory::VavodiAbstractControllerFactory()
    : m_registry(new huxTypeRegistry<VavodiAbstractController>(
        huxTypeRegistry<VavodiAbstractController>::PerRegistry))
{ }

VavodiAbstractControllerFactory::~VavodiAbstractControllerFactory() = default;

VavodiAbstractControllerFactory *VavodiAbstractControllerFactory::instance()
{
    return singleton.instance();
}

void VavodiAbstractControllerFactory::destroy()
{
    singleton.destroy();
}

bool VavodiAbstractControllerFactory::isSingletonNull()
{
    return singleton.isNull();
}

void VavodiAbstractControllerFactory::destroyObject()
{
    destroy();
}

bool VavodiAbstractControllerFactory::registerControllerType(const QString &name, Creator creator)
{
    return m_registry->registerType(name, creator);
}

QList<QString> VavodiAbstractControllerFactory::creators() const
{
    return m_registry->types();
}

VavodiAbstractController *VavodiAbstractControllerFactory::create(QString type)
{
    return m_registry->create(type);
}
