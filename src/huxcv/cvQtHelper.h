// Conversion of OpenCV matrices into QImages for display.
#pragma once

#include "huxcv_export.h"

#include <QImage>

#include <opencv2/core.hpp>

// Each function returns a new image of the matrix's width and height.
//
// Ramps map a value c to the grey level of (256 / (max - min)) * (c - min),
// low 8 bits; values at or above max show light pink (0xFFFFD2D2), values
// below min near black (0xFF000014).
class HUXCV_EXPORT cvQtHelper
{
public:
    // Indexed image with the grey colour table.
    static QImage cvToQtImage(const cv::Mat_<uchar> &image);
    // Indexed image with the label palette: 0 black, then 17 colours that
    // repeat (label k shows colour ((k - 1) mod 17) + 1).
    static QImage cvToQtImageMask(const cv::Mat_<uchar> &labels);

    static QImage cvToQtImage(const cv::Mat_<short> &depth, double min, double max);
    static QImage cvToQtImage(const cv::Mat_<unsigned short> &depth, double min, double max);
    // min = max = 0 selects the matrix's own range.
    static QImage cvToQtImage(const cv::Mat_<float> &depth, double min, double max);
    // One channel (0 to 2) of a 3-D point image; another channel gives a null
    // image and a warning.
    static QImage cvToQtImage(const cv::Mat_<cv::Vec3s> &points, int channel, double min,
                              double max);
    // Counts: 32-bit elements (a CV_32SC1 matrix) read as unsigned, shown as
    // grey levels, values above 255 as white.
    static QImage cvToQtImage(const cv::Mat_<int> &counts);
};
