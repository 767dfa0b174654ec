#pragma once

#include <d3d9.h>

#include <QImage>
#include <QRect>

#include <memory>

/*!
 * The memory of one 32-bit surface (D3DFMT_A8R8G8B8 or D3DFMT_X8R8G8B8):
 * rows of B, G, R, A bytes, each row starting at a multiple of the pitch,
 * which is the row length rounded up to 64 bytes. The layer writes opaque
 * alpha into X8R8G8B8 surfaces and reads their alpha as opaque.
 */
class huxD3D9PixelBuffer
{
public:
    enum class Filter { Point, Linear };

    static constexpr int pitchAlignment = 64;

    static bool isSupportedFormat(D3DFORMAT format);

    huxD3D9PixelBuffer() = default;
    huxD3D9PixelBuffer(const huxD3D9PixelBuffer &) = delete;
    huxD3D9PixelBuffer &operator=(const huxD3D9PixelBuffer &) = delete;

    // Allocates width x height pixels filled with zero bytes; false when the
    // memory cannot be had.
    bool allocate(const QSize &size, D3DFORMAT format);

    QSize size() const { return m_size; }
    QRect rect() const { return QRect(QPoint(0, 0), m_size); }
    D3DFORMAT format() const { return m_format; }
    int pitch() const { return m_pitch; }

    uchar *pixelAddress(const QPoint &position);
    // The pixel as a D3DCOLOR; opaque for X8R8G8B8.
    D3DCOLOR pixel(int x, int y) const;
    void setPixel(int x, int y, D3DCOLOR colour);
    // Row y's pixels as stored: an X8R8G8B8 row's alpha bytes are what was written.
    const quint32 *scanLine(int y) const { return row(y); }
    quint32 *scanLine(int y) { return row(y); }

    void fill(const QRect &area, D3DCOLOR colour);
    // Scales source's sourceArea into destinationArea of this buffer. Pixel
    // centres lie at half-integer positions: the linear filter interpolates
    // between the four source pixels around the centre of each destination
    // pixel, clamped to sourceArea; the point filter takes the one under it.
    void stretchFrom(const huxD3D9PixelBuffer &source, const QRect &sourceArea,
                     const QRect &destinationArea, Filter filter);

    // A QImage sharing this memory (valid while the buffer lives unchanged).
    QImage image() const;

private:
    const quint32 *row(int y) const;
    quint32 *row(int y);
    quint32 stored(D3DCOLOR colour) const;

    static constexpr quint32 opaqueAlpha = 0xff000000u;

    std::unique_ptr<uchar[]> m_bits;
    QSize m_size;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    int m_pitch = 0;
};

// Inline: the rasterizer calls these for every pixel of a picture.
inline const quint32 *huxD3D9PixelBuffer::row(int y) const
{
    return reinterpret_cast<const quint32 *>(m_bits.get() + size_t(y) * size_t(m_pitch));
}

inline quint32 *huxD3D9PixelBuffer::row(int y)
{
    return reinterpret_cast<quint32 *>(m_bits.get() + size_t(y) * size_t(m_pitch));
}

inline quint32 huxD3D9PixelBuffer::stored(D3DCOLOR colour) const
{
    return m_format == D3DFMT_X8R8G8B8 ? colour | opaqueAlpha : colour;
}

inline D3DCOLOR huxD3D9PixelBuffer::pixel(int x, int y) const
{
    return stored(row(y)[x]);
}

inline void huxD3D9PixelBuffer::setPixel(int x, int y, D3DCOLOR colour)
{
    row(y)[x] = stored(colour);
}
