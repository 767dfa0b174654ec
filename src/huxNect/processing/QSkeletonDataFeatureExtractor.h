#pragma once

#include "QSkeletonDataAbstractProcess.h"
#include "huxNect_export.h"

#include <QVector>

/*!
 * A step that describes skeleton frames by feature vectors, for the
 * hand-position trainers and classifiers of plug-ins.
 */
class HUXNECT_EXPORT QSkeletonDataFeatureExtractor : public QSkeletonDataAbstractProcess
{
    Q_OBJECT
public:
    explicit QSkeletonDataFeatureExtractor(QObject *parent = nullptr);
    ~QSkeletonDataFeatureExtractor() override;

    // the features of the last frame that update() processed
    virtual QVector<double> features() const = 0;
};
