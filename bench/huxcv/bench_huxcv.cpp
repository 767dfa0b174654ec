// The segmentation hot paths of huxcv, each measured against OpenCV on the
// same 640 x 480 input in the same iterations, so that the ratio holds on a
// noisy machine (ratio_to_reference = our time / OpenCV's time):
//
// - labelling: labelConnectedComponent() against
//   cv::connectedComponentsWithStats(), mask-only with eight neighbours
//   (depthAware:0) and depth-aware (depthAware:1, wide tolerance, so the
//   regions are the same) with four. Ours
//   also builds each blob's full-size mask, which the Blob record carries;
//   freshBlobs:1 labels into a new blob vector every time.
// - region growing: floodfill() against cv::floodFill() with a floating range,
//   the same seed and tolerance, both writing a mask only.
// - masked statistics: meanNonZero() under a mask against cv::meanStdDev()
//   with the same mask.
// - convexity defects: our defect loop against OpenCV's structure-based
//   cvConvexityDefects() (with the copy out of its sequence, as a caller
//   needs it) on the same hand contours and hull indices, contours simplified
//   (approximation 0) or with every boundary pixel (1).

#include "huxcvConvexityDefects.h"
#include "huxcvLabelling.h"
#include "huxcvMasks.h"
#include "huxcvStatistics.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *RatioCounter = "ratio_to_reference";
const cv::Size MapSize(640, 480);

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// A depth scene like a hand segmentation: a sloped background, a few near
// objects (a palm with fingers, a forearm, small clutter) and sensor noise.
cv::Mat_<short> makeDepth()
{
    cv::Mat_<short> depth(MapSize);
    for (int y = 0; y < depth.rows; ++y) {
        for (int x = 0; x < depth.cols; ++x)
            depth(y, x) = short(2000 + y * 2 + x / 4);
    }
    cv::ellipse(depth, cv::Point(320, 260), cv::Size(70, 90), 0, 0, 360, cv::Scalar(800),
                cv::FILLED);
    for (int finger = 0; finger < 5; ++finger)
        cv::rectangle(depth, cv::Rect(250 + finger * 30, 110, 18, 90), cv::Scalar(810), cv::FILLED);
    cv::rectangle(depth, cv::Rect(290, 340, 70, 140), cv::Scalar(850), cv::FILLED);
    cv::RNG rng(27);
    for (int i = 0; i < 12; ++i)
        cv::circle(depth, cv::Point(rng.uniform(20, 620), rng.uniform(20, 460)), rng.uniform(3, 15),
                   cv::Scalar(rng.uniform(600, 1500)), cv::FILLED);
    cv::Mat_<short> noise(MapSize);
    rng.fill(noise, cv::RNG::NORMAL, 0, 1);
    return depth + noise;
}

cv::Mat_<uchar> nearMask(const cv::Mat_<short> &depth)
{
    return (depth < 1600) / 255;
}

// Runs the reference and ours in turn in every iteration, reports our time
// as the iteration time and the ratio of the sums. `ours()` returns false
// when its result disagrees with the reference's.
template<typename Reference, typename Ours>
void measureAgainstReference(benchmark::State &state, Reference reference, Ours ours)
{
    double ourSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        reference();
        const auto middle = Clock::now();
        const bool agrees = ours();
        const auto end = Clock::now();
        if (!agrees) {
            state.SkipWithError("our result differs from the reference");
            return;
        }
        referenceSeconds += secondsBetween(start, middle);
        ourSeconds += secondsBetween(middle, end);
        state.SetIterationTime(secondsBetween(middle, end));
    }
    state.counters[RatioCounter] = ourSeconds / referenceSeconds;
}

// First argument 0: mask-only labelling (eight neighbours); 1: depth-aware
// (four). Second argument 0: the blob vector of the previous iteration is
// labelled into again, as a caller does frame after frame (OpenCV, too,
// writes into its previous outputs), so the previous blobs are released
// inside the call; 1: a new vector every time, released outside it.
void BM_Labelling(benchmark::State &state)
{
    const bool depthAware = state.range(0) == 1;
    const bool freshBlobs = state.range(1) == 1;
    const cv::Mat_<short> depth = makeDepth();
    const cv::Mat_<uchar> mask = nearMask(depth);
    const std::vector<float> areaTable(32000, 1.0f);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    cv::Mat reference, stats, centroids;
    int count = 0;
    measureAgainstReference(
        state,
        [&] {
            count = cv::connectedComponentsWithStats(mask, reference, stats, centroids,
                                                     depthAware ? 4 : 8, CV_32S);
        },
        [&] {
            if (freshBlobs)
                std::vector<huxcv::Blob>().swap(blobs);
            const int ours = depthAware ? huxcv::labelConnectedComponent(depth, mask, labels, blobs,
                                                                         30000, 30000, areaTable, 0)
                                        : huxcv::labelConnectedComponent(mask, labels, blobs);
            return ours == count - 1;
        });
    state.counters["regions"] = double(blobs.size());
}
BENCHMARK(BM_Labelling)
    ->ArgNames({ "depthAware", "freshBlobs" })
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Growth over the sloped background (most of the image) from its corner.
void BM_RegionGrowing(benchmark::State &state)
{
    const cv::Mat_<short> depth = makeDepth();
    cv::Mat_<int> intDepth;
    depth.convertTo(intDepth, CV_32S);
    const cv::Mat_<uchar> allowed(MapSize, uchar(1));
    const cv::Point seed(5, 5);
    const float tolerance = 4.5f; // between whole depths: strict and inclusive bounds agree
    const int flags = 4 | cv::FLOODFILL_MASK_ONLY | (1 << 8);
    cv::Mat ours = cv::Mat::zeros(MapSize, CV_8UC1);
    cv::Mat reference = cv::Mat::zeros(MapSize.height + 2, MapSize.width + 2, CV_8UC1);
    // OpenCV also sets the one-pixel border of its mask: compare the image part
    const cv::Rect image(1, 1, MapSize.width, MapSize.height);
    measureAgainstReference(
        state,
        [&] {
            reference.setTo(0);
            cv::floodFill(intDepth, reference, seed, 0, nullptr, tolerance, tolerance, flags);
        },
        [&] {
            ours.setTo(0);
            huxcv::floodfill(depth, allowed, ours, depth(seed), tolerance, tolerance, 1, 0,
                             cv::Range(seed.y, seed.y + 1), cv::Range(seed.x, seed.x + 1), false);
            return true; // compared once below, outside the timing
        });
    if (cv::countNonZero(ours != reference(image)) != 0)
        state.SkipWithError("our region differs from the reference");
    state.counters["pixels"] = cv::countNonZero(ours);
}
BENCHMARK(BM_RegionGrowing)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MaskedStatistics(benchmark::State &state)
{
    const cv::Mat_<short> depth = makeDepth();
    const cv::Mat_<uchar> mask = nearMask(depth);
    cv::Scalar mean, deviation;
    measureAgainstReference(
        state, [&] { cv::meanStdDev(depth, mean, deviation, mask); },
        [&] {
            const float ourMean =
                huxcv::meanNonZero(depth, mask, cv::Range::all(), cv::Range::all(), 0);
            return std::abs(double(ourMean) - mean[0]) < 0.5;
        });
}
BENCHMARK(BM_MaskedStatistics)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Hands of several sizes and poses: a palm, four fingers and a thumb.
std::vector<cv::Mat_<uchar>> handMasks()
{
    std::vector<cv::Mat_<uchar>> masks;
    for (int scale = 1; scale <= 4; scale *= 2) {
        for (int pose = 0; pose < 3; ++pose) {
            cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(240 * scale, 200 * scale);
            const auto at = [&](int x, int y) {
                return cv::Point(x * scale, y * scale);
            };
            cv::circle(mask, at(100, 150), 40 * scale, cv::Scalar(1), cv::FILLED);
            for (int finger = 0; finger < 4; ++finger) {
                const int spread = (finger - 1) * 4 * pose;
                cv::line(mask, at(76 + finger * 17, 140),
                         at(72 + finger * 19 + spread, 55 + 8 * (finger % 3)), cv::Scalar(1),
                         12 * scale);
            }
            cv::ellipse(mask, at(150, 150), cv::Size(30 * scale, 8 * scale), -40 + 15 * pose, 0,
                        360, cv::Scalar(1), cv::FILLED);
            masks.push_back(mask);
        }
    }
    return masks;
}

// Argument 0: contours as cv::CHAIN_APPROX_SIMPLE gives them; 1: every pixel.
void BM_ConvexityDefects(benchmark::State &state)
{
    const int approximation = state.range(0) == 0 ? cv::CHAIN_APPROX_SIMPLE : cv::CHAIN_APPROX_NONE;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<std::vector<int>> hulls;
    for (cv::Mat_<uchar> mask : handMasks()) {
        std::vector<std::vector<cv::Point>> found;
        cv::findContours(mask, found, cv::RETR_EXTERNAL, approximation);
        for (std::vector<cv::Point> &contour : found) {
            hulls.emplace_back();
            cv::convexHull(contour, hulls.back(), false);
            contours.push_back(std::move(contour));
        }
    }
    CvMemStorage *storage = cvCreateMemStorage(0);
    std::vector<std::vector<CvConvexityDefect>> reference(contours.size());
    std::vector<std::vector<huxcv::detail::ConvexityDefect>> ours(contours.size());
    measureAgainstReference(
        state,
        [&] {
            for (std::size_t i = 0; i < contours.size(); ++i) {
                cvClearMemStorage(storage);
                CvMat points = cvMat(1, int(contours[i].size()), CV_32SC2, contours[i].data());
                CvMat indices = cvMat(1, int(hulls[i].size()), CV_32SC1, hulls[i].data());
                const CvSeq *defects = cvConvexityDefects(&points, &indices, storage);
                reference[i].resize(std::size_t(defects->total));
                if (defects->total > 0)
                    cvCvtSeqToArray(defects, reference[i].data());
            }
        },
        [&] {
            bool agrees = true;
            for (std::size_t i = 0; i < contours.size(); ++i) {
                huxcv::detail::findConvexityDefects(contours[i], hulls[i], ours[i]);
                agrees = agrees && ours[i].size() == reference[i].size()
                    && (ours[i].empty() || ours[i].back().depth == reference[i].back().depth);
            }
            return agrees;
        });
    cvReleaseMemStorage(&storage);
    std::size_t points = 0, defects = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        points += contours[i].size();
        defects += ours[i].size();
    }
    state.counters["points"] = double(points);
    state.counters["defects"] = double(defects);
}
BENCHMARK(BM_ConvexityDefects)
    ->ArgName("everyPixel")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
