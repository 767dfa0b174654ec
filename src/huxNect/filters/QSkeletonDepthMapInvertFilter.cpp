#include "QSkeletonDepthMapInvertFilter.h"

#include "huxDepthMapPass.h"

#include <algorithm>

QSkeletonDepthMapInvertFilter::QSkeletonDepthMapInvertFilter(QObject *parent)
    : QSkeletonDepthMapFilter(parent)
{
    QVector<unsigned short> &table = lut();
    table[0] = 0;
    for (int i = 1; i < lutSize; ++i)
        table[i] = static_cast<unsigned short>(lutSize - i);
}

QSkeletonDepthMapInvertFilter::~QSkeletonDepthMapInvertFilter() = default;

int QSkeletonDepthMapInvertFilter::processONI(const QImageUShort &input, QImageUShort &output,
                                              const QSkeletonData &)
{
    // the table's values, computed: the compiler vectorises this pass
    return huxDepthMapPass::rewrite(input, output, [](unsigned short pixel) {
        const unsigned short depth = std::min(pixel, maxDepth);
        return static_cast<unsigned short>(depth == 0 ? 0 : lutSize - depth);
    });
}

int QSkeletonDepthMapInvertFilter::processMS(const QImageUShort &input, QImageUShort &output,
                                             const QSkeletonData &)
{
    return huxDepthMapPass::rewrite(input, output, [](unsigned short pixel) {
        const unsigned short depth = pixel >> 3;
        return static_cast<unsigned short>(depth == 0 ? 0 : lutSize - depth);
    });
}
