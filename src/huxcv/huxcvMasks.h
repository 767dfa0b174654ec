// Depth masks and region growing: an 8-bit mask from a depth range, and
// growth of a mask into neighbouring pixels of similar depth.
//
// Masks are 8-bit single-channel matrices of the depth map's size, 0 outside
// and non-zero inside; the functions write a caller-chosen non-zero marker and
// never allocate, resize or clear a mask. Windows are half-open row and
// column ranges that restrict where seeds are taken (cv::Range::all() is the
// whole extent); growth runs over the whole image. Neighbours are visited
// west, north-west, north, north-east, east, south-east, south, south-west;
// the diagonal ones only with the eight-neighbour flag. An iteration limit
// counts the points taken from the queue; 0 means no limit. Every depth test
// is strict: a depth equal to a bound is outside.
//
// Calls with matrices of the wrong size or type, a window outside the image
// or a marker of 0 are refused with a warning and change nothing.
#pragma once

#include "huxcv_export.h"

#include <opencv2/core.hpp>

#include <queue>

namespace huxcv {

// Writes the marker where lower < depth < upper; other pixels keep their value.
HUXCV_EXPORT void setMaskWhereDepthIsInRange(const cv::Mat_<short> &depth, cv::Mat_<uchar> &mask,
                                             float lower, float upper, uchar marker);
HUXCV_EXPORT void setMaskWhereDepthIsInRange(const cv::Mat_<float> &depth, cv::Mat_<uchar> &mask,
                                             float lower, float upper, uchar marker);

// Grows the mask from its non-zero pixels inside the window into 0 pixels whose
// own depth lies in (lower, upper). Seeds are neither tested nor rewritten.
// Returns true when the window held at least one seed.
HUXCV_EXPORT bool connectMaskWhereDepthIsInRange(const cv::Mat_<short> &depth, cv::Mat &mask,
                                                 float lower, float upper, uchar marker,
                                                 int iterationLimit, cv::Range rows, cv::Range cols,
                                                 bool eightNeighbours);
HUXCV_EXPORT bool connectMaskWhereDepthIsInRange(const cv::Mat_<float> &depth, cv::Mat &mask,
                                                 float lower, float upper, uchar marker,
                                                 int iterationLimit, cv::Range rows, cv::Range cols,
                                                 bool eightNeighbours);

// Seeds are the window's mask pixels whose depth lies in
// (seedDepth - toleranceBelow, seedDepth + toleranceAbove); they are marked in
// the output mask. Growth then accepts a neighbour inside the mask, not yet
// marked, whose depth lies within the tolerances of the pixel it is reached
// from, so the region can follow a smooth slope. Returns true when a seed was
// found; otherwise nothing is written.
HUXCV_EXPORT bool floodfill(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                            cv::Mat &output, short seedDepth, float toleranceBelow,
                            float toleranceAbove, uchar marker, int iterationLimit, cv::Range rows,
                            cv::Range cols, bool eightNeighbours);
HUXCV_EXPORT bool floodfill(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask,
                            cv::Mat &output, short seedDepth, float toleranceBelow,
                            float toleranceAbove, uchar marker, int iterationLimit, cv::Range rows,
                            cv::Range cols, bool eightNeighbours);

// Grows from the caller's seeds, in queue order, with the chained tolerance of
// floodfill(). The seeds are neither tested nor marked (a seed outside the mask
// still expands; seeds outside the image are dropped). The queue is consumed:
// when the iteration limit stops the growth, the point over the limit is
// dropped and the points behind it stay queued. The window is not used.
HUXCV_EXPORT void floodfillWithInitialSeeding(const cv::Mat_<float> &depth,
                                              const cv::Mat_<uchar> &mask,
                                              std::queue<cv::Point> &seeds, cv::Mat &output,
                                              float toleranceBelow, float toleranceAbove,
                                              uchar marker, int iterationLimit, cv::Range rows,
                                              cv::Range cols, bool eightNeighbours);

// As floodfillWithInitialSeeding(), but a neighbour is accepted when its depth
// lies in the fixed range (lower, upper).
HUXCV_EXPORT void floodfillWithInitialSeedingStatic(const cv::Mat_<short> &depth,
                                                    const cv::Mat_<uchar> &mask,
                                                    std::queue<cv::Point> &seeds, cv::Mat &output,
                                                    float lower, float upper, uchar marker,
                                                    int iterationLimit, cv::Range rows,
                                                    cv::Range cols, bool eightNeighbours);

} // namespace huxcv
