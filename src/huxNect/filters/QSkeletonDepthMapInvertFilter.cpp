#include "QSkeletonDepthMapInvertFilter.h"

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
    return applyToDepths(input, output);
}

int QSkeletonDepthMapInvertFilter::processMS(const QImageUShort &input, QImageUShort &output,
                                             const QSkeletonData &)
{
    return applyToPlayerDepths(input, output);
}
