#include "huxTestPlugin.h"

#include "huxAbstractProcess.h"
#include "huxAbstractProcessFactory.h"

namespace {
class PluginProcess : public huxAbstractProcess
{
public:
    QString identifier() const override { return QStringLiteral("huxTestPluginProcess"); }
    int update() override { return 0; }
};
} // namespace

bool huxTestPlugin::initialize()
{
    ++m_initializeCount;
    return huxAbstractProcessFactory::instance()->registerProcess(
        QStringLiteral("huxTestPluginProcess"), [] { return new PluginProcess; });
}
