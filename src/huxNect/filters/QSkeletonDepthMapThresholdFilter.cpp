#include "QSkeletonDepthMapThresholdFilter.h"

QSkeletonDepthMapThresholdFilter::QSkeletonDepthMapThresholdFilter(QObject *parent)
    : QSkeletonDepthMapFilter(parent)
{
    setThreshold(0);
}

QSkeletonDepthMapThresholdFilter::~QSkeletonDepthMapThresholdFilter() = default;

unsigned short QSkeletonDepthMapThresholdFilter::threshold() const
{
    return m_threshold;
}

void QSkeletonDepthMapThresholdFilter::setThreshold(unsigned short threshold)
{
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    QVector<unsigned short> &table = lut();
    table[0] = 0;
    for (int i = 1; i < lutSize; ++i)
        table[i] = i < threshold ? 1 : maxDepth;
}

int QSkeletonDepthMapThresholdFilter::processONI(const QImageUShort &input, QImageUShort &output,
                                                 const QSkeletonData &)
{
    return applyToDepths(input, output);
}

int QSkeletonDepthMapThresholdFilter::processMS(const QImageUShort &input, QImageUShort &output,
                                                const QSkeletonData &)
{
    return applyToPlayerDepths(input, output);
}
