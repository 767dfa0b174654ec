#include "QSkeletonDepthMapFilterEngine.h"

#include "QImageUShort.h"
#include "QSkeletonData.h"
#include "QSkeletonDepthMapFilter.h"

#include <QColor>
#include <algorithm>
#include <array>

namespace {
constexpr int lutSize = QSkeletonDepthMapFilter::lutSize;
constexpr unsigned short maxDepth = QSkeletonDepthMapFilter::maxDepth;
// user numbers that can be coloured; 0 is the background
constexpr int firstUser = 1;
constexpr int lastUser = 7;
} // namespace

class QSkeletonDepthMapFilterEnginePrivate
{
public:
    QSkeletonDepthMapFilterEnginePrivate();

    // Gives the buffers the size of the frame's depth map when that is valid
    // and differs from theirs.
    void sizeBuffers(const QSkeletonData &data);
    // The picture with `pixelOf(i)` written for every pixel; an entirely
    // transparent one when `valid` is false.
    template<typename PixelOf> QImage paint(bool valid, PixelOf pixelOf);
    // the coloured grey ramp of `colour`, indexed by depth
    const std::array<quint32, lutSize> &colourRamp(const QColor &colour);

    QList<QSkeletonDepthMapFilter *> filters;
    QImageUShort output;
    QImageUShort work;
    QSize size;
    std::array<unsigned char, lutSize> greyLut;
    std::array<quint32, lutSize> ramp;
    QRgb rampColour = 0;
    bool rampBuilt = false;
    QImage image;
};

QSkeletonDepthMapFilterEnginePrivate::QSkeletonDepthMapFilterEnginePrivate()
{
    greyLut[0] = 0;
    for (int k = 1; k < lutSize; ++k)
        greyLut[k] = static_cast<unsigned char>(255 * (lutSize - 1 - k) / (lutSize - 2));
    ramp.fill(0);
}

void QSkeletonDepthMapFilterEnginePrivate::sizeBuffers(const QSkeletonData &data)
{
    const QSize frameSize = data.depthMap().size();
    if (!frameSize.isValid() || frameSize == size)
        return;
    size = frameSize;
    output = QImageUShort::fromBinaryData(nullptr, size.width(), size.height());
    work = QImageUShort();
    image = QImage(size, QImage::Format_ARGB32);
}

const std::array<quint32, lutSize> &
QSkeletonDepthMapFilterEnginePrivate::colourRamp(const QColor &colour)
{
    const QRgb rgba = colour.rgba();
    if (!rampBuilt || rgba != rampColour) {
        rampBuilt = true;
        rampColour = rgba;
        const quint32 rgb = rgba & 0x00ffffffu;
        const quint32 alpha = quint32(qAlpha(rgba));
        for (int k = 0; k < lutSize; ++k)
            ramp[k] = ((alpha * greyLut[k] / 255) << 24) | rgb;
    }
    return ramp;
}

template<typename PixelOf>
QImage QSkeletonDepthMapFilterEnginePrivate::paint(bool valid, PixelOf pixelOf)
{
    if (image.isNull())
        return QImage();
    // a picture still held by a caller keeps its pixels: draw into a new one
    if (!image.isDetached())
        image = QImage(size, QImage::Format_ARGB32);
    if (!valid) {
        image.fill(Qt::transparent);
        return image;
    }
    auto *out = reinterpret_cast<quint32 *>(image.bits());
    const qint64 n = qint64(size.width()) * size.height();
    for (qint64 i = 0; i < n; ++i)
        out[i] = pixelOf(i);
    return image;
}

QSkeletonDepthMapFilterEngine::QSkeletonDepthMapFilterEngine(QObject *parent)
    : QObject(parent)
    , d_ptr(new QSkeletonDepthMapFilterEnginePrivate)
{ }

QSkeletonDepthMapFilterEngine::~QSkeletonDepthMapFilterEngine() = default;

void QSkeletonDepthMapFilterEngine::addFilter(QSkeletonDepthMapFilter *filter)
{
    Q_D(QSkeletonDepthMapFilterEngine);
    if (!d->filters.contains(filter))
        d->filters.append(filter);
}

void QSkeletonDepthMapFilterEngine::removeFilter(QSkeletonDepthMapFilter *filter)
{
    Q_D(QSkeletonDepthMapFilterEngine);
    d->filters.removeAll(filter);
}

void QSkeletonDepthMapFilterEngine::removeAllFilters()
{
    Q_D(QSkeletonDepthMapFilterEngine);
    d->filters.clear();
}

QList<QSkeletonDepthMapFilter *> QSkeletonDepthMapFilterEngine::filters() const
{
    Q_D(const QSkeletonDepthMapFilterEngine);
    return d->filters;
}

int QSkeletonDepthMapFilterEngine::process(const QSkeletonData &data)
{
    Q_D(QSkeletonDepthMapFilterEngine);
    if (d->filters.isEmpty())
        return -1;
    d->sizeBuffers(data);
    const QImageUShort depth = data.depthMap();
    if (d->filters.size() == 1)
        return d->filters.first()->process(depth, d->output, data);

    // Each filter reads the previous result: the two buffers swap roles, so
    // a chain allocates nothing once both exist. The last filter writes into
    // `output`.
    d->work = depth;
    int result = 0;
    for (int i = 0; i < d->filters.size(); ++i) {
        result = d->filters.at(i)->process(d->work, d->output, data);
        if (result != 0)
            break;
        if (i + 1 < d->filters.size())
            std::swap(d->work, d->output);
    }
    return result;
}

QImageUShort QSkeletonDepthMapFilterEngine::output() const
{
    Q_D(const QSkeletonDepthMapFilterEngine);
    return d->output;
}

QImage QSkeletonDepthMapFilterEngine::createDepthImage(const QImageUShort &depth,
                                                       const QSkeletonData &data,
                                                       const QColor &colour) const
{
    if (data.source() != QSkeletonData::ONI)
        return createDepthImageMS(depth, data, colour);
    return createDepthImageONI(depth, data, colour);
}

QImage QSkeletonDepthMapFilterEngine::createDepthImageFromOutput(const QSkeletonData &data,
                                                                 const QColor &colour) const
{
    Q_D(const QSkeletonDepthMapFilterEngine);
    return createDepthImage(d->output, data, colour);
}

QImage QSkeletonDepthMapFilterEngine::createDepthImageMS(const QImageUShort &depth,
                                                         const QSkeletonData &data,
                                                         const QColor &colour) const
{
    auto *d = const_cast<QSkeletonDepthMapFilterEnginePrivate *>(d_func());
    d->sizeBuffers(data);
    // player indices count from 1 for user id 0
    const int user = data.id() + 1;
    const QImageUShort players = data.depthMap();
    const bool valid = user >= firstUser && user <= lastUser && players.size() == d->size
        && depth.size() == d->size;
    if (!valid)
        return d->paint(false, [](qint64) { return 0u; });
    const auto &ramp = d->colourRamp(colour);
    const unsigned short *p = players.constBits();
    const unsigned short *g = depth.constBits();
    return d->paint(
        true, [&](qint64 i) { return (p[i] & 7) == user ? ramp[std::min(g[i], maxDepth)] : 0u; });
}

QImage QSkeletonDepthMapFilterEngine::createDepthImageONI(const QImageUShort &depth,
                                                          const QSkeletonData &data,
                                                          const QColor &colour) const
{
    auto *d = const_cast<QSkeletonDepthMapFilterEnginePrivate *>(d_func());
    d->sizeBuffers(data);
    const int user = data.id();
    const QImageUShort labels = data.userMap();
    // labels of 8 and more match no user number and stay transparent
    const bool valid = user >= firstUser && user <= lastUser && labels.size() == d->size
        && depth.size() == d->size;
    if (!valid)
        return d->paint(false, [](qint64) { return 0u; });
    const auto &ramp = d->colourRamp(colour);
    const unsigned short *p = labels.constBits();
    const unsigned short *g = depth.constBits();
    return d->paint(true,
                    [&](qint64 i) { return p[i] == user ? ramp[std::min(g[i], maxDepth)] : 0u; });
}
