#include "QSkeletonDepthMapThresholdFilter.h"

#include "huxDepthMapPass.h"

#include <algorithm>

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
    // the table's values, computed: the compiler vectorises this pass
    const unsigned short threshold = m_threshold;
    return huxDepthMapPass::rewrite(input, output, [threshold](unsigned short pixel) {
        const unsigned short depth = std::min(pixel, maxDepth);
        // 0 stays 0, nearer than the threshold gives 1, the rest maxDepth
        return static_cast<unsigned short>((depth != 0)
                                           * (1 + (depth >= threshold) * (maxDepth - 1)));
    });
}

int QSkeletonDepthMapThresholdFilter::processMS(const QImageUShort &input, QImageUShort &output,
                                                const QSkeletonData &)
{
    const unsigned short threshold = m_threshold;
    return huxDepthMapPass::rewrite(input, output, [threshold](unsigned short pixel) {
        const unsigned short depth = pixel >> 3;
        // 0 stays 0, nearer than the threshold gives 1, the rest maxDepth
        return static_cast<unsigned short>((depth != 0)
                                           * (1 + (depth >= threshold) * (maxDepth - 1)));
    });
}
