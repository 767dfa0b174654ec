#include "QAbstractVeltapTouchControllerFactory.h"

#include "huxFactorySingleton.h"
#include "huxTypeRegistry.h"

namespace {
huxFactorySingleton<QAbstractVeltapTouchControllerFactory> singleton;
} // namespace

QAbstractVeltapTouchControllerFactory::QAbstractVeltapTouchControllerFactory()
    : m_registry(new huxTypeRegistry<QAbstractVeltapTouchController>)
{ }

QAbstractVeltapTouchControllerFactory::~QAbstractVeltapTouchControllerFactory() = default;

QAbstractVeltapTouchControllerFactory *QAbstractVeltapTouchControllerFactory::instance()
{
    return singleton.instance();
}

void QAbstractVeltapTouchControllerFactory::destroy()
{
    singleton.destroy();
}

bool QAbstractVeltapTouchControllerFactory::isSingletonNull()
{
    return singleton.isNull();
}

void QAbstractVeltapTouchControllerFactory::destroyObject()
{
    destroy();
}

bool QAbstractVeltapTouchControllerFactory::registerControllerType(const QString &name,
                                                                   Creator creator)
{
    return m_registry->registerType(name, creator);
}

QList<QString> QAbstractVeltapTouchControllerFactory::creators() const
{
    return m_registry->types();
}

QAbstractVeltapTouchController *QAbstractVeltapTouchControllerFactory::create(const QString &type)
{
    return m_registry->create(type);
}
