#include "QImageUShort.h"

#include "huxNectLogging.h"

#include <QAtomicInt>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

struct QImageUShortData
{
    QAtomicInt references { 1 };
    int width = 0;
    int height = 0;
    unsigned short *pixels = nullptr;
    bool ownsBuffer = false;
    bool readOnly = false;

    qint64 sampleCount() const { return qint64(width) * height; }

    ~QImageUShortData()
    {
        if (ownsBuffer)
            delete[] pixels;
    }

    static bool isValidSize(int width, int height)
    {
        if (width <= 0 || height <= 0)
            return false;
        if (qint64(width) * height > QImageUShort::maxByteCount / qint64(sizeof(unsigned short))) {
            qCWarning(lcHuxNect) << "16-bit image of" << width << "x" << height
                                 << "pixels exceeds the size limit of" << QImageUShort::maxByteCount
                                 << "bytes";
            return false;
        }
        return true;
    }

    // a block over the samples, or null for an invalid size
    static QImageUShortData *create(unsigned short *pixels, int width, int height, bool ownsBuffer,
                                    bool readOnly)
    {
        auto *data = new QImageUShortData;
        data->width = width;
        data->height = height;
        data->pixels = pixels;
        data->ownsBuffer = ownsBuffer;
        data->readOnly = readOnly;
        return data;
    }

    // a block with a new owned buffer, or null for an invalid size or when
    // memory runs out
    static QImageUShortData *allocate(int width, int height)
    {
        if (!isValidSize(width, height))
            return nullptr;
        auto *pixels = new (std::nothrow) unsigned short[size_t(width) * size_t(height)];
        if (!pixels) {
            qCWarning(lcHuxNect) << "out of memory for a 16-bit image of" << width << "x" << height
                                 << "pixels";
            return nullptr;
        }
        return create(pixels, width, height, true, false);
    }

    static QImageUShortData *wrap(unsigned short *pixels, int width, int height, bool readOnly)
    {
        if (!pixels || !isValidSize(width, height))
            return nullptr;
        return create(pixels, width, height, false, readOnly);
    }
};

namespace {
void registerMetaType()
{
    qRegisterMetaType<QImageUShort>("QImageUShort");
}
} // namespace
Q_CONSTRUCTOR_FUNCTION(registerMetaType)

QImageUShort::QImageUShort()
    : d(nullptr)
{ }

QImageUShort::QImageUShort(int width, int height)
    : d(QImageUShortData::allocate(width, height))
{ }

QImageUShort::QImageUShort(const QSize &size)
    : QImageUShort(size.width(), size.height())
{ }

QImageUShort::QImageUShort(unsigned short *data, int width, int height)
    : d(QImageUShortData::wrap(data, width, height, false))
{ }

QImageUShort::QImageUShort(const unsigned short *data, int width, int height)
    // the buffer is marked read only and never written through this pointer
    : d(QImageUShortData::wrap(const_cast<unsigned short *>(data), width, height, true))
{ }

QImageUShort::QImageUShort(const QImageUShort &other)
    : d(other.d)
{
    if (d)
        d->references.ref();
}

QImageUShort &QImageUShort::operator=(const QImageUShort &other)
{
    if (other.d != d) {
        if (other.d)
            other.d->references.ref();
        if (d && !d->references.deref())
            delete d;
        d = other.d;
    }
    return *this;
}

QImageUShort::~QImageUShort()
{
    if (d && !d->references.deref())
        delete d;
}

QImageUShort QImageUShort::fromBinaryData(const unsigned short *data, int width, int height)
{
    QImageUShort image(width, height);
    if (image.isNull())
        return image;
    const size_t byteCount = size_t(image.d->sampleCount()) * sizeof(unsigned short);
    if (data)
        std::memcpy(image.d->pixels, data, byteCount);
    else
        std::memset(image.d->pixels, 0, byteCount);
    return image;
}

bool QImageUShort::isNull() const
{
    return !d;
}

int QImageUShort::width() const
{
    return d ? d->width : 0;
}

int QImageUShort::height() const
{
    return d ? d->height : 0;
}

QSize QImageUShort::size() const
{
    return d ? QSize(d->width, d->height) : QSize();
}

int QImageUShort::depth() const
{
    return 16;
}

const unsigned short *QImageUShort::constBits() const
{
    return d ? d->pixels : nullptr;
}

const unsigned short *QImageUShort::bits() const
{
    return constBits();
}

const unsigned short *QImageUShort::constScanLine(int y) const
{
    return d ? d->pixels + qint64(y) * d->width : nullptr;
}

const unsigned short *QImageUShort::scanLine(int y) const
{
    return constScanLine(y);
}

unsigned short *QImageUShort::bits()
{
    detach();
    return d ? d->pixels : nullptr;
}

unsigned short *QImageUShort::scanLine(int y)
{
    detach();
    return d ? d->pixels + qint64(y) * d->width : nullptr;
}

unsigned short QImageUShort::pixel(int x, int y) const
{
    return constScanLine(y)[x];
}

unsigned short QImageUShort::pixel(const QPoint &position) const
{
    return pixel(position.x(), position.y());
}

void QImageUShort::setPixel(int x, int y, unsigned short value)
{
    scanLine(y)[x] = value;
}

void QImageUShort::setPixel(const QPoint &position, unsigned short value)
{
    setPixel(position.x(), position.y(), value);
}

void QImageUShort::fill(unsigned short value)
{
    unsigned short *pixels = bits();
    if (pixels)
        std::fill_n(pixels, d->sampleCount(), value);
}

void QImageUShort::detach()
{
    if (!d)
        return;
    if (d->references.loadAcquire() == 1 && !d->readOnly)
        return;
    // a shared or read-only block: write to a private copy; when memory runs
    // out the image becomes null rather than writing to someone else's samples
    QImageUShort copy = fromBinaryData(d->pixels, d->width, d->height);
    *this = copy;
}

QImageUShort QImageUShort::scaled(int width, int height) const
{
    if (!d)
        return QImageUShort();
    if (width == d->width && height == d->height)
        return *this;
    QImageUShort target(width, height);
    if (target.isNull())
        return target;
    const double columnStep = double(d->width) / width;
    const double rowStep = double(d->height) / height;
    for (int y = 0; y < height; ++y) {
        const int sourceRow = qMin(int(rowStep * y + 0.5), d->height - 1);
        const unsigned short *source = constScanLine(sourceRow);
        unsigned short *line = target.d->pixels + qint64(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = source[qMin(int(columnStep * x + 0.5), d->width - 1)];
    }
    return target;
}

QImageUShort QImageUShort::scaled(const QSize &size) const
{
    return scaled(size.width(), size.height());
}

QImage QImageUShort::toImage(float scale, float offset) const
{
    if (!d)
        return QImage();
    QImage image(d->width, d->height, QImage::Format_RGB32);
    if (image.isNull()) {
        qCWarning(lcHuxNect) << "out of memory for a display image of" << d->width << "x"
                             << d->height << "pixels";
        return image;
    }
    const auto opaqueGrey = [](unsigned grey) {
        return 0xFF000000u | grey * 0x010101u;
    };
    // a scale or offset that is no number is the neutral one
    if (std::isnan(scale))
        scale = 1.0f;
    if (std::isnan(offset))
        offset = 0.0f;
    int shift = -1;
    if (offset == 0.0f && scale == 1.0f / 32.0f)
        shift = 5;
    else if (offset == 0.0f && scale == 1.0f / 256.0f)
        shift = 8;
    for (int y = 0; y < d->height; ++y) {
        const unsigned short *source = constScanLine(y);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (shift >= 0) {
            for (int x = 0; x < d->width; ++x)
                line[x] = opaqueGrey(qMin(unsigned(source[x]) >> shift, 255u));
        } else {
            for (int x = 0; x < d->width; ++x) {
                const float grey = (float(source[x]) - offset) * scale;
                // infinite scale and offset can still meet as 0 x infinity: no grey
                line[x] = opaqueGrey(!(grey > 0.0f) ? 0u : grey >= 255.0f ? 255u : unsigned(grey));
            }
        }
    }
    return image;
}

bool QImageUShort::operator==(const QImageUShort &other) const
{
    if (size() != other.size())
        return false;
    if (d == other.d || d->pixels == other.d->pixels)
        return true;
    return std::equal(d->pixels, d->pixels + d->sampleCount(), other.d->pixels);
}

bool QImageUShort::operator!=(const QImageUShort &other) const
{
    return !(*this == other);
}
