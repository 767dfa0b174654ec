#include "huxTurboJpegReader.h"

#include "huxJpegRestartLayout.h"

#include <turbojpeg.h>

#include <utility>

namespace {

// the bytes of Format_RGB32: 0xFFRRGGBB in the machine's byte order
constexpr int Rgb32PixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

} // namespace

huxTurboJpegReader::huxTurboJpegReader()
    : m_handle(tjInitDecompress())
{ }

huxTurboJpegReader::~huxTurboJpegReader()
{
    if (m_handle)
        tjDestroy(m_handle);
}

QSize huxTurboJpegReader::readHeader(const QByteArray &jpeg)
{
    m_size = QSize();
    m_colour = false;
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (!m_handle
        || tjDecompressHeader3(m_handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), &width, &height,
                               &subsampling, &colourSpace)
            != 0)
        return m_size;
    m_size = QSize(width, height);
    // Qt's reader makes 32-bit pictures of three-component files only
    m_colour = colourSpace == TJCS_YCbCr || colourSpace == TJCS_RGB;
    return m_size;
}

bool huxTurboJpegReader::read(const QByteArray &jpeg, QImage *picture)
{
    if (!m_colour || m_size.isEmpty())
        return false;
    QImage target;
    if (picture->isDetached() && picture->size() == m_size
        && picture->format() == QImage::Format_RGB32)
        target = std::move(*picture);
    else
        target = QImage(m_size, QImage::Format_RGB32);
    if (target.isNull())
        return false;
    // bands of a banded encoder's file on several cores; a band that fails
    // or warns leaves the file to the whole decoding, which decides
    const huxJpegRestartLayout layout(jpeg);
    if (layout.size() == m_size && m_bands.decode(layout, &target)) {
        *picture = std::move(target);
        return true;
    }
    // A warning (data that ends early, a bad code) fails too: Qt's reader decides then.
    const int failed =
        tjDecompress2(m_handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                      static_cast<unsigned long>(jpeg.size()), target.bits(), m_size.width(),
                      int(target.bytesPerLine()), m_size.height(), Rgb32PixelFormat, 0);
    if (failed)
        return false;
    *picture = std::move(target);
    return true;
}
