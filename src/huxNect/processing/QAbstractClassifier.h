#pragma once

#include "huxAbstractProcess.h"
#include "huxNect_export.h"

#include <QVector>

/*!
 * Base of the plug-in processes that apply a trained hand-position model.
 */
class HUXNECT_EXPORT QAbstractClassifier : public huxAbstractProcess
{
    Q_OBJECT
public:
    explicit QAbstractClassifier(huxAbstractProcess *parent = nullptr);
    ~QAbstractClassifier() override;

    // the label the model gives the features
    virtual int classify(const QVector<double> &features) = 0;
};
