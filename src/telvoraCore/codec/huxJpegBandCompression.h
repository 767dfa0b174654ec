#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <cstddef>
#include <string>

/*!
 * One band of a picture compressed by libjpeg into a complete baseline JPEG
 * file (4:2:0, standard Huffman tables, the quality's standard quantisation
 * tables, as jpeg_set_defaults() and jpeg_set_quality() make them, which is
 * what Qt's JPEG writer uses), written into a buffer of the caller's.
 */
namespace huxJpegBandCompression {

//! How the band's pixels are laid out in memory.
enum class pixelOrder { Rgb, Bgr, Rgbx, Bgrx, Xrgb };

struct band
{
    const unsigned char *const *rows = nullptr; // the band's first row; one pointer per row
    int width = 0;
    int height = 0;
    pixelOrder order = pixelOrder::Rgb;
    int quality = 75;
    //! MCUs per restart interval; 0 for none
    unsigned int restartInterval = 0;
    //! Whether the file carries the JFIF header and the quantisation and
    //! Huffman tables; without them it holds just what the scan needs read
    //! with another file's tables.
    bool withTables = true;
};

/*!
 * Rows per MCU row and columns per MCU column: 16, the chroma being subsampled 2 x 2.
 */
constexpr int McuSize = 16;

//! A buffer's size that holds the file of any band of width x height (TurboJPEG's bound).
std::size_t bufferBound(int width, int height);

/*!
 * Compresses the band into buffer, capacity bytes at most: the file's size,
 * or 0 with libjpeg's complaint in *error when libjpeg fails (a buffer too
 * small among it).
 */
std::size_t compress(const band &band, unsigned char *buffer, std::size_t capacity,
                     std::string *error);

} // namespace huxJpegBandCompression
