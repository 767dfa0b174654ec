#pragma once

#include "huxPlugin.h"

// A plug-in of this suite: counts its initialize() calls in a property and
// registers one process, so the test can see that it ran.
class huxTestPlugin : public huxPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HUX_PLUGIN_IID FILE "huxTestPlugin.json")
    Q_PROPERTY(int initializeCount READ initializeCount)
public:
    QString identifier() const override { return QStringLiteral("huxTestPlugin"); }
    bool initialize() override;
    int initializeCount() const { return m_initializeCount; }

private:
    int m_initializeCount = 0;
};
