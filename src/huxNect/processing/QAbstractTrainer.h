#pragma once

#include "huxAbstractProcess.h"
#include "huxNect_export.h"

#include <QString>
#include <QVector>

/*!
 * Base of the plug-in processes that train hand-position models: the model's
 * name and file, the random seed and the share of the samples used for
 * training (the rest is kept for validation).
 */
class HUXNECT_EXPORT QAbstractTrainer : public huxAbstractProcess
{
    Q_OBJECT
public:
    explicit QAbstractTrainer(huxAbstractProcess *parent = nullptr);
    QAbstractTrainer(const QAbstractTrainer &other);
    ~QAbstractTrainer() override;

    QString modelName() const;
    void setModelName(const QString &name);
    QString modelFileName() const;
    void setModelFileName(const QString &fileName);
    int seed() const;
    void setSeed(int seed);
    double subsetRatio() const;
    void setSubsetRatio(double ratio);

    // adds one labelled sample
    virtual void addSample(const QVector<double> &features, int label) = 0;
    // trains the model on the samples added; false when it cannot
    virtual bool train() = 0;
    // writes the trained model to modelFileName(); false when it cannot
    virtual bool saveModel() = 0;

private:
    double m_subsetRatio = 0.5;
    int m_seed = 21377327;
    QString m_modelFileName = QStringLiteral("model.gbt");
    QString m_modelName = QStringLiteral("handPositionModel");
};
