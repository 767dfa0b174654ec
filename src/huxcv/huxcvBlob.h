// The record in which huxcv returns one connected region of a mask.
#pragma once

#include <opencv2/core.hpp>

namespace huxcv {

struct Blob
{
    // Where the area-targeted fill (floodfillWithTargetSurfaces) reached one
    // target: counts and rectangles are cumulative over the targets before it.
    struct SubBlobInfo
    {
        int pixelCount = 0; // pixels labelled up to and including the pixel below
        float lastPixelFraction = 1.0f; // part of that pixel's area beyond the target
        int row = -1; // the pixel at which the target was reached, -1 when not reached
        int col = -1;
        cv::Rect boundingRect; // of every pixel labelled up to it
    };

    int id = 0; // label of the region, from 1; its value in the label image
    cv::Mat mask; // 8-bit, image size, 1 on the region and 0 elsewhere; shared by copies
    SubBlobInfo subBlobs[3]; // per-target slots; the labelling leaves them at their defaults
    int pixelCount = 0;
    float area = 0; // sum of the pixel-area table over the region's valid depths
    cv::Rect boundingRect;
};

} // namespace huxcv
