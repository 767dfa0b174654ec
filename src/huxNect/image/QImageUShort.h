#pragma once

#include "huxNect_export.h"

#include <QImage>
#include <QMetaType>
#include <QSize>

#include <limits>

class QPoint;
struct QImageUShortData;

/*!
 * A single-channel image of unsigned 16-bit samples: depth maps, user-label
 * maps and the depth frames of the touchless sensors.
 *
 * The pixel block is implicitly shared: copies cost one atomic counter and the
 * samples are copied on the first write to a shared block. An image can also
 * wrap a caller's buffer without copying it:
 * - a writable buffer is written in place as long as the image is not shared;
 * - a constant buffer is never written: the first write makes a private copy.
 * A wrapped buffer must outlive every image that shares it.
 *
 * Samples lie row after row, each row exactly width() samples long; the pixel
 * at (x, y) is sample y * width() + x. Pixel accessors do not check their
 * coordinates. An image holds at most maxByteCount bytes of samples; larger
 * sizes give a null image, as do sizes of 0 or less.
 *
 * Copies may be handed between threads; one instance must not be written
 * from two threads at once.
 */
class HUXNECT_EXPORT QImageUShort
{
public:
    // the largest sample buffer, in bytes, an image may own or wrap
    static constexpr qint64 maxByteCount = std::numeric_limits<int>::max();

    QImageUShort();
    // a new owned buffer, not initialised
    QImageUShort(int width, int height);
    explicit QImageUShort(const QSize &size);
    // wraps the caller's buffer without copying it or taking ownership
    QImageUShort(unsigned short *data, int width, int height);
    QImageUShort(const unsigned short *data, int width, int height);
    QImageUShort(const QImageUShort &other);
    QImageUShort &operator=(const QImageUShort &other);
    virtual ~QImageUShort();

    // a new owned image with the samples copied from `data`, or all 0 when
    // `data` is null
    static QImageUShort fromBinaryData(const unsigned short *data, int width, int height);

    bool isNull() const;
    int width() const;
    int height() const;
    QSize size() const; // an invalid size for a null image
    int depth() const; // 16

    // null for a null image
    const unsigned short *constBits() const;
    const unsigned short *bits() const;
    const unsigned short *constScanLine(int y) const;
    const unsigned short *scanLine(int y) const;
    // make the pixel block private first (see above)
    unsigned short *bits();
    unsigned short *scanLine(int y);

    unsigned short pixel(int x, int y) const;
    unsigned short pixel(const QPoint &position) const;
    void setPixel(int x, int y, unsigned short value);
    void setPixel(const QPoint &position, unsigned short value);
    void fill(unsigned short value);

    // nearest-neighbour scaling; the same size gives a shared copy
    QImageUShort scaled(const QSize &size) const;
    QImageUShort scaled(int width, int height) const;

    // An opaque grey QImage::Format_RGB32 picture of the samples: grey =
    // (sample - offset) * scale, truncated and limited to 0..255. A scale or
    // offset that is not a number counts as the neutral 1 or 0.
    QImage toImage(float scale, float offset) const;

    bool operator==(const QImageUShort &other) const;
    bool operator!=(const QImageUShort &other) const;

private:
    void detach();

    QImageUShortData *d;
};

Q_DECLARE_METATYPE(QImageUShort)
