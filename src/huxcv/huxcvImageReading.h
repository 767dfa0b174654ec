// Reading an image file as an 8-bit grey matrix.
#pragma once

#include "huxcv_export.h"

#include <QString>

#include <opencv2/core.hpp>

namespace huxcv {

// Decodes the file (any format OpenCV reads) into an 8-bit single-channel
// grey matrix: colour images are converted, 16-bit images reduced to 8 bits,
// orientation tags ignored. A file that cannot be opened, is empty, cannot
// be mapped or decoded gives an empty matrix.
HUXCV_EXPORT cv::Mat readImage(const QString &filePath);

} // namespace huxcv
