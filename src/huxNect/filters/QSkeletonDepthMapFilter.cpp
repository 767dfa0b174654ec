#include "QSkeletonDepthMapFilter.h"

#include "QImageUShort.h"
#include "QSkeletonData.h"
#include "huxDepthMapPass.h"
#include "huxNectLogging.h"

#include <algorithm>

namespace huxDepthMapPass {

bool prepareOutput(const QImageUShort &input, QImageUShort &output)
{
    if (output.size() != input.size() || output.constBits() == input.constBits())
        output = QImageUShort(input.size());
    if (output.isNull() || !output.bits()) {
        qCWarning(lcHuxNect) << "no output buffer for a depth map of" << input.size();
        return false;
    }
    return true;
}

} // namespace huxDepthMapPass

QSkeletonDepthMapFilter::QSkeletonDepthMapFilter(QObject *parent)
    : QObject(parent)
    , m_lut(lutSize, 0)
{ }

QSkeletonDepthMapFilter::~QSkeletonDepthMapFilter() = default;

int QSkeletonDepthMapFilter::process(const QImageUShort &input, QImageUShort &output,
                                     const QSkeletonData &data)
{
    if (input.isNull())
        return -1;
    switch (data.source()) {
    case QSkeletonData::ONI:
        return processONI(input, output, data);
    case QSkeletonData::MS:
        return processMS(input, output, data);
    default:
        qCWarning(lcHuxNect) << "Unrecognized skeleton provider";
        return -1;
    }
}

QVector<unsigned short> &QSkeletonDepthMapFilter::lut()
{
    return m_lut;
}

const QVector<unsigned short> &QSkeletonDepthMapFilter::lut() const
{
    return m_lut;
}

int QSkeletonDepthMapFilter::applyToDepths(const QImageUShort &input, QImageUShort &output) const
{
    const unsigned short *table = m_lut.constData();
    return huxDepthMapPass::rewrite(
        input, output, [table](unsigned short depth) { return table[std::min(depth, maxDepth)]; });
}

int QSkeletonDepthMapFilter::applyToPlayerDepths(const QImageUShort &input,
                                                 QImageUShort &output) const
{
    const unsigned short *table = m_lut.constData();
    // a 16-bit pixel shifted by the 3 player bits always lies within the table
    return huxDepthMapPass::rewrite(input, output,
                                    [table](unsigned short pixel) { return table[pixel >> 3]; });
}
