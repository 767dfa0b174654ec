#pragma once

#include "huxAbstractObject.h"

#include <QMap>
#include <QPointer>
#include <QVariantMap>

class huxAbstractData;

/*!
 * A processing step: takes data on numbered input channels and parameters
 * by name, computes in update() and hands out its output.
 *
 * The process does not own its inputs. A copy takes the parameters and the
 * inputs, not the output.
 */
class HUXCORE_EXPORT huxAbstractProcess : public huxAbstractObject
{
    Q_OBJECT
public:
    explicit huxAbstractProcess(huxAbstractProcess *parent = nullptr);
    huxAbstractProcess(const huxAbstractProcess &other);
    ~huxAbstractProcess() override;

    // update() and gives its result: 0 for success
    int run();

public slots:
    virtual int update() = 0;
    virtual void onCanceled();
    virtual void setParameter(const QString &name, const QVariant &value);
    virtual QVariant parameter(const QString &name) const;
    virtual void setInput(huxAbstractData *data, int channel = 0);
    virtual huxAbstractData *output();

protected:
    huxAbstractData *input(int channel = 0) const;
    QVariantMap parameters() const;
    void setOutput(huxAbstractData *data);

private:
    QVariantMap m_parameters;
    QMap<int, QPointer<huxAbstractData>> m_inputs;
    QPointer<huxAbstractData> m_output;
};
