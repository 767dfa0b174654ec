#pragma once

#include "QSkeletonDepthMapFilter.h"

// Turns near into far: depth d becomes 8192 - d; 0 (no reading) stays 0.
class HUXNECT_EXPORT QSkeletonDepthMapInvertFilter : public QSkeletonDepthMapFilter
{
    Q_OBJECT
public:
    explicit QSkeletonDepthMapInvertFilter(QObject *parent = nullptr);
    ~QSkeletonDepthMapInvertFilter() override;

public slots:
    int processONI(const QImageUShort &input, QImageUShort &output,
                   const QSkeletonData &data) override;
    int processMS(const QImageUShort &input, QImageUShort &output,
                  const QSkeletonData &data) override;
};
