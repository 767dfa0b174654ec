#pragma once

#include "huxJpegBandDecoder.h"

#include <QImage>
#include <QSize>

/*!
 * Decodes the JPEG frames that Qt's JPEG reader would turn into 32-bit
 * pictures (colour, three components) with libjpeg-turbo's TurboJPEG API,
 * straight into a picture of the caller's, which it reuses when nobody else
 * holds it. It gives the bytes Qt's reader gives (the same library with the
 * same settings: accurate integer transform, smooth chroma upsampling, B, G,
 * R and 0xFF bytes), without Qt's per-line copies and a new picture per
 * frame. Anything else (grey or four-component files, damaged data, which
 * libjpeg only warns about) it leaves to Qt's reader, so what the decoder
 * shows never depends on which of the two read a file.
 *
 * A file whose restart markers cut it into bands of whole rows, as a banded
 * encoder writes it, is decoded band by band on several cores
 * (huxJpegBandDecoder), with the pixels of the whole file's decoding.
 */
class huxTurboJpegReader
{
public:
    huxTurboJpegReader();
    ~huxTurboJpegReader();
    huxTurboJpegReader(const huxTurboJpegReader &) = delete;
    huxTurboJpegReader &operator=(const huxTurboJpegReader &) = delete;

    //! The size the file's header announces; invalid when this reader cannot read the header.
    QSize readHeader(const QByteArray &jpeg);
    /*!
     * Decodes the file whose header readHeader() read last into *picture
     * (Format_RGB32, reusing its pixels when it is the only holder and has
     * the size), true on success. False for files this reader leaves to
     * Qt's; *picture may then be null.
     */
    bool read(const QByteArray &jpeg, QImage *picture);

private:
    void *m_handle = nullptr;
    huxJpegBandDecoder m_bands;
    QSize m_size;
    bool m_colour = false;
};
