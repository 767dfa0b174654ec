#include "huxD3D9PixelBuffer.h"

#include "huxD3D9DrawingMode.h"

#include <QVector>

#include <cmath>
#include <new>

namespace {
// Where one destination column (or row) samples the source for the linear
// filter: the two neighbours and the weight of the second.
struct LinearTap
{
    int first;
    int second;
    float weight;
};

QVector<LinearTap> linearTaps(int sourceStart, int sourceLength, int destinationLength)
{
    QVector<LinearTap> taps(destinationLength);
    const double scale = double(sourceLength) / destinationLength;
    const int last = sourceStart + sourceLength - 1;
    for (int i = 0; i < destinationLength; ++i) {
        const double centre =
            qBound(double(sourceStart), sourceStart + (i + 0.5) * scale - 0.5, double(last));
        const int first = int(std::floor(centre));
        taps[i] = { first, qMin(first + 1, last), float(centre - first) };
    }
    return taps;
}

QVector<int> pointTaps(int sourceStart, int sourceLength, int destinationLength)
{
    QVector<int> taps(destinationLength);
    for (int i = 0; i < destinationLength; ++i)
        taps[i] =
            sourceStart + int((2 * qint64(i) + 1) * sourceLength / (2 * qint64(destinationLength)));
    return taps;
}

float channel(quint32 pixel, int shift)
{
    return float((pixel >> shift) & 0xff);
}

quint32 interpolate(quint32 topLeft, quint32 topRight, quint32 bottomLeft, quint32 bottomRight,
                    float x, float y)
{
    quint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float top =
            channel(topLeft, shift) + (channel(topRight, shift) - channel(topLeft, shift)) * x;
        const float bottom = channel(bottomLeft, shift)
            + (channel(bottomRight, shift) - channel(bottomLeft, shift)) * x;
        const float value = top + (bottom - top) * y;
        result |= quint32(qBound(0, int(std::lround(value)), 255)) << shift;
    }
    return result;
}
} // namespace

bool huxD3D9PixelBuffer::isSupportedFormat(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

bool huxD3D9PixelBuffer::allocate(const QSize &size, D3DFORMAT format)
{
    Q_ASSERT(isSupportedFormat(format) && !size.isEmpty());
    const int rowBytes = size.width() * 4;
    const int pitch = (rowBytes + pitchAlignment - 1) / pitchAlignment * pitchAlignment;
    m_bits.reset(new (std::nothrow) uchar[size_t(pitch) * size_t(size.height())]());
    if (!m_bits) {
        m_size = QSize();
        return false;
    }
    m_size = size;
    m_format = format;
    m_pitch = pitch;
    return true;
}

uchar *huxD3D9PixelBuffer::pixelAddress(const QPoint &position)
{
    return m_bits.get() + size_t(position.y()) * size_t(m_pitch) + size_t(position.x()) * 4;
}

void huxD3D9PixelBuffer::fill(const QRect &area, D3DCOLOR colour)
{
    const quint32 value = stored(colour);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill(row(y) + area.left(), row(y) + area.left() + area.width(), value);
}

void huxD3D9PixelBuffer::stretchFrom(const huxD3D9PixelBuffer &source, const QRect &sourceArea,
                                     const QRect &destinationArea, Filter filter)
{
    const int width = destinationArea.width();
    const int height = destinationArea.height();
    if (sourceArea.size() == destinationArea.size() && !huxD3D9DrawingMode::perPixelOnly()) {
        // Each destination pixel's centre falls on a source pixel's: both
        // filters take that pixel alone (the linear one with weights of 0).
        for (int y = 0; y < height; ++y) {
            const quint32 *from = source.row(sourceArea.top() + y) + sourceArea.left();
            quint32 *target = row(destinationArea.top() + y) + destinationArea.left();
            for (int x = 0; x < width; ++x)
                target[x] = stored(source.stored(from[x]));
        }
        return;
    }
    if (filter == Filter::Point) {
        const QVector<int> columns = pointTaps(sourceArea.left(), sourceArea.width(), width);
        const QVector<int> rows = pointTaps(sourceArea.top(), sourceArea.height(), height);
        for (int y = 0; y < height; ++y) {
            quint32 *target = row(destinationArea.top() + y) + destinationArea.left();
            for (int x = 0; x < width; ++x)
                target[x] = stored(source.pixel(columns[x], rows[y]));
        }
        return;
    }

    const QVector<LinearTap> columns = linearTaps(sourceArea.left(), sourceArea.width(), width);
    const QVector<LinearTap> rows = linearTaps(sourceArea.top(), sourceArea.height(), height);
    for (int y = 0; y < height; ++y) {
        const LinearTap &r = rows[y];
        quint32 *target = row(destinationArea.top() + y) + destinationArea.left();
        for (int x = 0; x < width; ++x) {
            const LinearTap &c = columns[x];
            target[x] =
                stored(interpolate(source.pixel(c.first, r.first), source.pixel(c.second, r.first),
                                   source.pixel(c.first, r.second),
                                   source.pixel(c.second, r.second), c.weight, r.weight));
        }
    }
}

QImage huxD3D9PixelBuffer::image() const
{
    return QImage(static_cast<const uchar *>(m_bits.get()), m_size.width(), m_size.height(),
                  m_pitch,
                  m_format == D3DFMT_X8R8G8B8 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}
