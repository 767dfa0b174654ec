#pragma once

#include <QByteArray>
#include <QSize>

/*!
 * The host copy of a decoded NV12 frame: height rows of pitch bytes of luma,
 * then (height + 1) / 2 rows of interleaved chroma, as one block. Width is
 * the visible width, pitch that of the mapped device frame.
 */
class cuvidHostFrame
{
public:
    static qsizetype bytesFor(unsigned int height, unsigned int pitch);

    /*!
     * Makes the frame hold a picture of the given geometry and returns the
     * block to copy it into. The block is reallocated only when the
     * geometry changes.
     */
    unsigned char *prepare(unsigned int width, unsigned int height, unsigned int pitch);

    unsigned int width() const { return m_width; }
    unsigned int height() const { return m_height; }
    unsigned int pitch() const { return m_pitch; }
    QSize size() const { return QSize(int(m_width), int(m_height)); }
    qsizetype byteCount() const { return m_bytes.size(); }
    const unsigned char *luma() const;
    const unsigned char *chroma() const;

    /*!
     * Converts the frame into packed B, G, R, 255 pixels, width * 4 bytes a
     * row, the bytes huxAbstractVideoDecoder::yuv420ToImage() gives (BT.601
     * limited range, chroma of the pixel's 2 x 2 block). False for an empty
     * frame.
     */
    bool toBgra(unsigned char *destination) const;

private:
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_pitch = 0;
    QByteArray m_bytes;
};
