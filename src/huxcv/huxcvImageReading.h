// Reading an image file as an 8-bit grey matrix.
#pragma once

#include "huxcv_export.h"

#include <QString>

#include <opencv2/core.hpp>

namespace huxcv {

// The most pixels readImage() decodes: 8192 x 8192, far above any depth
// sensor, and 64 MiB as an 8-bit grey matrix.
constexpr qint64 MaxImagePixels = qint64(8192) * 8192;

// Decodes the file into an 8-bit single-channel grey matrix: colour images
// are converted, 16-bit images reduced to 8 bits, orientation tags ignored.
// The picture's size is read from its header first (by Qt's image reader,
// so the formats are those whose header Qt reads: PNG, JPEG, BMP, PNM, GIF,
// and TIFF and WebP with Qt's image-format plug-ins); a picture of more
// than MaxImagePixels, or whose size the header does not give, is refused
// with a warning before anything is decoded. A file that cannot be opened,
// is empty, cannot be mapped or decoded gives an empty matrix.
HUXCV_EXPORT cv::Mat readImage(const QString &filePath);

} // namespace huxcv
