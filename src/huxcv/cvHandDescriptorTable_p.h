#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// The data of a cvHandDescriptorTable.

#include <opencv2/core.hpp>

#include <vector>

// One run of mask pixels on a row: its first and last column.
struct RowSegment
{
    short inIndex = 0;
    short outIndex = 0;

    int width() const { return outIndex - inIndex; } // one less than its pixel count
};

struct HandTableRow
{
    std::vector<RowSegment> segments;
    double averageLineDistance = 0; // mean depth of the row's mask pixels
    short indexOfWidest = 0;
    short totalSegmentLength = 0; // mask pixels of the row inside the window
};

class cvHandDescriptorTablePrivate
{
public:
    cvHandDescriptorTablePrivate(int top, int bottom, int left, int right,
                                 const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask);

    // The row of an image row.
    HandTableRow &row(int imageRow) { return rows[std::size_t(imageRow - top)]; }
    const HandTableRow &row(int imageRow) const { return rows[std::size_t(imageRow - top)]; }

    std::vector<HandTableRow> rows; // entry i for image row top + i
    std::vector<double> globalValues; // G0..G9
    std::vector<double> features;
    int tableHeight;
    int top;
    int bottom;
    int left;
    int right;
    cv::Mat_<short> depth;
    cv::Mat_<uchar> mask;
};
