#include "huxAbstractProcess.h"

#include "huxAbstractData.h"

huxAbstractProcess::huxAbstractProcess(huxAbstractProcess *parent)
    : huxAbstractObject(parent)
{
}

huxAbstractProcess::huxAbstractProcess(const huxAbstractProcess &other)
    : huxAbstractObject(qobject_cast<huxAbstractObject *>(other.parent()))
    , m_parameters(other.m_parameters)
    , m_inputs(other.m_inputs)
{
    setObjectName(other.objectName());
}

huxAbstractProcess::~huxAbstractProcess() = default;

int huxAbstractProcess::run()
{
    return update();
}

void huxAbstractProcess::onCanceled()
{
}

void huxAbstractProcess::setParameter(const QString &name, const QVariant &value)
{
    m_parameters.insert(name, value);
}

QVariant huxAbstractProcess::parameter(const QString &name) const
{
    return m_parameters.value(name);
}

void huxAbstractProcess::setInput(huxAbstractData *data, int channel)
{
    m_inputs.insert(channel, data);
}

huxAbstractData *huxAbstractProcess::output()
{
    return m_output;
}

huxAbstractData *huxAbstractProcess::input(int channel) const
{
    return m_inputs.value(channel);
}

QVariantMap huxAbstractProcess::parameters() const
{
    return m_parameters;
}

void huxAbstractProcess::setOutput(huxAbstractData *data)
{
    m_output = data;
}
