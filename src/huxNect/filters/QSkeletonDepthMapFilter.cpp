#include "QSkeletonDepthMapFilter.h"

#include "QImageUShort.h"
#include "QSkeletonData.h"
#include "huxNectLogging.h"

#include <algorithm>

namespace {
// Gives `output` the input's size and a pixel buffer of its own; false when
// that buffer cannot be allocated.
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

qint64 pixelCount(const QImageUShort &image)
{
    return qint64(image.width()) * image.height();
}
} // namespace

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
    if (input.isNull())
        return 0;
    if (!prepareOutput(input, output))
        return -1;
    const unsigned short *table = m_lut.constData();
    const unsigned short *in = input.constBits();
    unsigned short *out = output.bits();
    const qint64 n = pixelCount(input);
    for (qint64 i = 0; i < n; ++i)
        out[i] = table[std::min(in[i], maxDepth)];
    return 0;
}

int QSkeletonDepthMapFilter::applyToPlayerDepths(const QImageUShort &input,
                                                 QImageUShort &output) const
{
    if (input.isNull())
        return 0;
    if (!prepareOutput(input, output))
        return -1;
    const unsigned short *table = m_lut.constData();
    const unsigned short *in = input.constBits();
    unsigned short *out = output.bits();
    const qint64 n = pixelCount(input);
    // a 16-bit pixel shifted by the 3 player bits always lies within the table
    for (qint64 i = 0; i < n; ++i)
        out[i] = table[in[i] >> 3];
    return 0;
}
