#include "huxPlugin.h"

huxPlugin::huxPlugin(huxAbstractObject *parent)
    : huxAbstractObject(parent)
{
}

huxPlugin::~huxPlugin() = default;

bool huxPlugin::uninitialize()
{
    return true;
}

QString huxPlugin::contact() const
{
    return QString();
}

QString huxPlugin::version() const
{
    return QStringLiteral("1.0");
}

QStringList huxPlugin::authors() const
{
    return QStringList();
}

QStringList huxPlugin::contributors() const
{
    return QStringList();
}

QStringList huxPlugin::dependencies() const
{
    return QStringList();
}

QStringList huxPlugin::tags() const
{
    return QStringList();
}

QStringList huxPlugin::types() const
{
    return QStringList();
}
