#pragma once

#include "QSkeletonDepthMapFilter.h"

/*!
 * Splits the depth map at a threshold: depths nearer than the threshold
 * become 1 (very near), the others maxDepth (very far); 0 (no reading) stays
 * 0. A new filter has threshold 0, so every reading becomes maxDepth.
 */
class HUXNECT_EXPORT QSkeletonDepthMapThresholdFilter : public QSkeletonDepthMapFilter
{
    Q_OBJECT
public:
    explicit QSkeletonDepthMapThresholdFilter(QObject *parent = nullptr);
    ~QSkeletonDepthMapThresholdFilter() override;

    unsigned short threshold() const;
    // rebuilds the table unless the threshold is already `threshold`
    void setThreshold(unsigned short threshold);

public slots:
    int processONI(const QImageUShort &input, QImageUShort &output,
                   const QSkeletonData &data) override;
    int processMS(const QImageUShort &input, QImageUShort &output,
                  const QSkeletonData &data) override;

private:
    unsigned short m_threshold = 65535;
};
