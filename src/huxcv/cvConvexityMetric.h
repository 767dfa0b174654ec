// Shape numbers of a hand mask: lengths and areas of its largest contour and
// of the convex hull, a circle fitted to the convexity defects, how deep the
// defects reach around that circle, and measures around the topmost hull
// point.
#pragma once

#include "huxcv_export.h"

#include <opencv2/core.hpp>

class HUXCV_EXPORT cvConvexityMetric
{
public:
    // The results; r' below is circleRadius + 0.00001.
    struct ConvexityMetrics
    {
        double contourPerimeter = 0; // closed arc length of the largest contour
        double contourArea = 0;
        double hullPerimeter = 0;
        double hullArea = 0;
        double deepDefectCount = 0; // defects deeper than half the circle radius
        double sideDefectDepth = 0; // summed depths beside the circle centre / r'
        double upperDefectDepth = 0; // above the centre / r'
        double lowerDefectDepth = 0; // below the centre / r'
        double columnDefectDepth = 0; // above, within one radius horizontally / r'
        double outerDefectDepth = 0; // more than one radius away horizontally / r'
        double outermostDefectSlope =
            0; // depth point to start point, horizontally outermost defect
        double outermostDefectHeight = 0; // its start point's height over the centre / r'
        double topNeighbourSlope =
            0; // vertical offset / squared distance, top hull point to neighbour
        double topNeighbourDistance = 0; // city-block distance between them
        double topAngleCosine = 0; // |cos| of their angle at the contour centroid
        double halfWidthRatio =
            0; // larger hull half-width around the centroid / its height below the top
        double circleCenterX = -1;
        double circleCenterY = -1;
        double circleRadius = -1;
    };

    cvConvexityMetric() = default;
    virtual ~cvConvexityMetric();

    // Fills all of `metrics` from the largest contour of the mask (non-zero
    // is foreground; pixels on the image border count as background). The
    // depth map, of the mask's size, sets how far the neighbour of the
    // topmost hull point lies. A mask without a contour of positive area, or
    // a depth map of another size (with a warning), leaves `metrics` as it was.
    static void extractConvexityMetric(const cv::Mat_<uchar> &mask, ConvexityMetrics &metrics,
                                       const cv::Mat_<short> &depth);
};
