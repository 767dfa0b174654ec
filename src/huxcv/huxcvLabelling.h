// Connected-component labelling of masks into huxcv::Blob records.
//
// The label image (allocated here, 16-bit) holds 0 for the background and a
// region's id on its pixels; regions are numbered from 1 in the row-major
// order of their first pixels. The blob vector is cleared and receives one
// Blob per region, each with a full-size mask of its own: an independent
// matrix (not a view into a larger block), so that filters that read around
// it see nothing of the other blobs.
//
// A call is refused with a warning and returns 0, leaving the label image and
// the blobs untouched, when: a matrix is not stored contiguously; the image
// is degenerate (0 rows or columns); mask and depth map differ in size; the
// pixel-area table covers fewer than the 32000 valid depths; the regions
// would need more than 65535 labels; or the blobs would be more than the
// limit below. When there is no memory for the masks, the call returns 0
// with no blobs and the label image untouched.
//
// Memory: a blob's mask takes the pages from its region's first pixel to
// its last, in row order (a mask of a speck takes one or two pages, whatever
// the image's size; a region 1 pixel wide and 40 rows tall at 1920 x 1080
// takes 19), so a call holds about the sum, over its blobs, of the rows each
// spans times the image's width: 4000 regions 24 rows tall on average at
// 1920 x 1080 take 180 MB, 4000 specks 16 MB. It also reserves address space
// for two images per mask, for as many masks as a call may return (the limit
// below) the first time masks of an image size are made, which takes no
// memory where the system lets memory be reserved without committing it
// (overcommit modes 0 and 1; under a strict commit limit or an address-space
// limit only the masks of the call are reserved, the reservation counts, and
// a call that cannot have it returns 0 as above). Untouched pages read as 0.
// Once every mask of a call is released, its memory goes back to the system
// except the pages of the rows that the labelling wrote, which are kept for
// the next labelling of an image of the same size, up to 128 MB for all
// image sizes together; whatever callers wrote or read elsewhere in their
// masks is given back. While masks are alive, a call's masks keep those
// kept pages too. Under an address-space limit or strict commit accounting,
// released masks keep nothing.
//
// Threads: a large image is labelled in bands of rows, and its masks are
// written, on OpenCV's threads (cv::setNumThreads() sets how many; 1 keeps
// a call on the caller's thread); the results are the same whatever their
// number. Each calling thread keeps the first pass's storage from call to
// call (16 bytes per run of set pixels in a row and 8 per provisional
// label, twice where the image is cut into bands, as its largest recent
// image needed); a call that needs less than a quarter of it, when that is
// more than 1 MB, gives it back.
#pragma once

#include "huxcvBlob.h"
#include "huxcv_export.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <vector>

namespace huxcv {

// The most blobs that one labelling returns: MaxBlobsAtAnySize, or on small
// images as many as MaxBlobMaskBytes of full-size masks would take. Every
// blob carries a mask of the whole image, so a noisy mask (or a depth
// tolerance of 0, which makes every pixel a region) would otherwise ask for
// one mask per pixel.
constexpr std::size_t MaxBlobsAtAnySize = 4096;
constexpr std::size_t MaxBlobMaskBytes = std::size_t(512) * 1024 * 1024;

// Mask-only labelling with eight-neighbour connectivity. Blob areas stay 0.
HUXCV_EXPORT int labelConnectedComponent(const cv::Mat_<uchar> &mask, cv::Mat_<ushort> &labels,
                                         std::vector<Blob> &blobs);

// Depth-aware labelling with four-neighbour connectivity: a set pixel p joins
// its west or north neighbour q when q is set and
// depth(q) - toleranceBelow < depth(p) < depth(q) + toleranceAbove.
// Each region's area is the sum of areaTable[z] over its valid depths
// (0 < z < 32000; a float depth indexes with its integer part). Regions whose
// area is below minimumArea are dropped from the blobs but keep their labels
// in the label image; the masks of the others get their one-pixel holes
// filled. Returns the number of blobs returned.
HUXCV_EXPORT int labelConnectedComponent(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                                         cv::Mat_<ushort> &labels, std::vector<Blob> &blobs,
                                         float toleranceBelow, float toleranceAbove,
                                         const std::vector<float> &areaTable, float minimumArea);
HUXCV_EXPORT int labelConnectedComponent(const cv::Mat_<unsigned short> &depth,
                                         const cv::Mat_<uchar> &mask, cv::Mat_<ushort> &labels,
                                         std::vector<Blob> &blobs, float toleranceBelow,
                                         float toleranceAbove, const std::vector<float> &areaTable,
                                         float minimumArea);
HUXCV_EXPORT int labelConnectedComponent(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask,
                                         cv::Mat_<ushort> &labels, std::vector<Blob> &blobs,
                                         float toleranceBelow, float toleranceAbove,
                                         const std::vector<float> &areaTable, float minimumArea);

} // namespace huxcv
