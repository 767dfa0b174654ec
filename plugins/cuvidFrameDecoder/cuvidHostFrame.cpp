#include "cuvidHostFrame.h"

#include "cuvidBgraConverter.h"

qsizetype cuvidHostFrame::bytesFor(unsigned int height, unsigned int pitch)
{
    return qsizetype(height + (height + 1) / 2) * qsizetype(pitch);
}

unsigned char *cuvidHostFrame::prepare(unsigned int width, unsigned int height, unsigned int pitch)
{
    if (width != m_width || height != m_height || pitch != m_pitch) {
        m_width = width;
        m_height = height;
        m_pitch = pitch;
        m_bytes.resize(int(bytesFor(height, pitch)));
    }
    return reinterpret_cast<unsigned char *>(m_bytes.data());
}

const unsigned char *cuvidHostFrame::luma() const
{
    return reinterpret_cast<const unsigned char *>(m_bytes.constData());
}

const unsigned char *cuvidHostFrame::chroma() const
{
    return luma() + qsizetype(m_height) * m_pitch;
}

bool cuvidHostFrame::toBgra(unsigned char *destination) const
{
    if (m_width == 0 || m_height == 0)
        return false;
    for (unsigned int row = 0; row < m_height; ++row) {
        cuvidBgraConverter::convertRow(luma() + qsizetype(row) * m_pitch,
                                       chroma() + qsizetype(row / 2) * m_pitch, m_width,
                                       destination + qsizetype(row) * m_width * 4);
    }
    return true;
}
