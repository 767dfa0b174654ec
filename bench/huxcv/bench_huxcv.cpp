// The segmentation hot paths of huxcv, each measured against OpenCV on the
// same input in the same iterations, so that the ratio holds on a noisy
// machine (ratio_to_reference = our time / OpenCV's time). The two sides take
// turns at running first. OpenCV runs on its default number of threads, one
// per processor, unless --opencv_threads=N says otherwise; the program sets
// it with cv::setNumThreads() (Debian's OpenCV does not read it from the
// environment) and names it in every summary line. Our labelling runs on
// the same threads: it cuts a large image into bands of rows and writes the
// blob masks on them.
//
// - labelling: labelConnectedComponent() against
//   cv::connectedComponentsWithStats(), mask-only with eight neighbours
//   (depthAware:0) and depth-aware (depthAware:1, wide tolerance, so the
//   regions are the same) with four. Ours also builds each blob's full-size
//   mask, which the Blob record carries; freshBlobs:1 labels into a new blob
//   vector every time. The scene with outliers (outliers:1) adds depth
//   outliers on 0.02 % of the pixels, as a sensor delivers them: each one in
//   the near range is a region of its own.
// - many regions: mask-only labelling of a hand and isolated fragments, 1,
//   10, 100, 1000 and 4096 (the most a labelling returns, without a goal)
//   regions in all, the same scene in every call (changing:0) or the
//   fragments elsewhere in every call, as a sensor's outliers are
//   (changing:1). The fragments are single-pixel specks (tall:0) or 1 pixel
//   wide and 8 to 40 rows tall, as the pieces of a depth edge are (tall:1;
//   at 1920 x 1080 also 2000 and 4000 of them, without a goal); a mask
//   takes memory for every row its region spans, so tall ones cost the most.
//   The counter mask_KiB is the memory that the blob masks take (pages in
//   memory), full_KiB what full images would.
//   Cold calls: the timed iterations count every call of the instance, its
//   first one included; from 1000 regions on each instance runs 24 of them,
//   so that one slow call cannot make up the figure alone. The first call of a
//   process is timed apart: each instance starts the program twice more,
//   once for our first labelling and once for OpenCV's, each in a fresh
//   process that labels the scene once (first_ratio, first_us and
//   first_reference_us); the summary line shows it beside the figure.
// - region growing: floodfill() against cv::floodFill() with a floating
//   range, the same seed and tolerance, both writing a mask only: over the
//   background from its corner (fill:0, most of the image) or over the palm
//   from its middle (fill:1, a hand, 6 % of the image), without an
//   iteration limit (limit:0), with one that does not stop the fill
//   (limit:1, twice its pixels) and with one that stops it (limit:2, half
//   its pixels; OpenCV has none, so that fill is only timed).
// - masked statistics: meanNonZero() under a mask against cv::meanStdDev()
//   with the same mask.
// - convexity defects: our defect loop against OpenCV's structure-based
//   cvConvexityDefects() (with the copy out of its sequence, as a caller
//   needs it) on the same hand contours and hull indices, contours simplified
//   (approximation 0) or with every boundary pixel (1).
//
// Labelling and region growing run on a depth scene at the sensor's 640 x 480
// and at 1920 x 1080 (the hand-sized fill at 160 x 120 too), clean
// (dropOuts:0) and with 5 % of the pixels without a measurement
// (dropOuts:1), as a depth sensor delivers them. Their goal: at most 1.0x
// OpenCV's time at 640 x 480 and 1.5x at 1920 x 1080 and 160 x 120; with
// many regions at most 1.5x up to 100 regions and 3x with 1000.

#include "huxBenchAlternatingComparison.h"
#include "huxBenchOpenCVThreads.h"
#include "huxBenchRatioReporter.h"
#include "huxcvConvexityDefects_p.h"
#include "huxcvLabelling.h"
#include "huxcvMasks.h"
#include "huxcvStatistics.h"

#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char *RatioCounter = "ratio_to_reference";
const cv::Size SensorSize(640, 480);
const cv::Size SmallSize(160, 120);
const cv::Point GrowthSeed(5, 5);

// A depth scene like a hand segmentation, drawn for 640 x 480 and stretched
// to `size`: a sloped background, a few near objects (a palm with fingers, a
// forearm, small clutter) and sensor noise; with `dropOuts`, 5 % of the
// pixels (not the growth seed) hold 0, no measurement.
cv::Mat_<short> makeDepth(const cv::Size &size, bool dropOuts, bool outliers = false)
{
    const double sx = double(size.width) / SensorSize.width;
    const double sy = double(size.height) / SensorSize.height;
    const auto at = [&](int x, int y) {
        return cv::Point(cvRound(x * sx), cvRound(y * sy));
    };
    const auto extent = [&](int width, int height) {
        return cv::Size(cvRound(width * sx), cvRound(height * sy));
    };
    cv::Mat_<short> depth(size);
    for (int y = 0; y < depth.rows; ++y) {
        for (int x = 0; x < depth.cols; ++x)
            depth(y, x) = short(2000 + int(y * 2 / sy) + int(x / (4 * sx)));
    }
    cv::ellipse(depth, at(320, 260), extent(70, 90), 0, 0, 360, cv::Scalar(800), cv::FILLED);
    for (int finger = 0; finger < 5; ++finger)
        cv::rectangle(depth, cv::Rect(at(250 + finger * 30, 110), extent(18, 90)), cv::Scalar(810),
                      cv::FILLED);
    cv::rectangle(depth, cv::Rect(at(290, 340), extent(70, 140)), cv::Scalar(850), cv::FILLED);
    cv::RNG rng(27);
    for (int i = 0; i < 12; ++i) {
        const cv::Point centre = at(rng.uniform(20, 620), rng.uniform(20, 460));
        const int radius = cvRound(rng.uniform(3, 15) * std::min(sx, sy));
        cv::circle(depth, centre, radius, cv::Scalar(rng.uniform(600, 1500)), cv::FILLED);
    }
    cv::Mat_<short> noise(size);
    rng.fill(noise, cv::RNG::NORMAL, 0, 1);
    depth += noise;
    if (dropOuts) {
        cv::Mat_<float> chance(size);
        rng.fill(chance, cv::RNG::UNIFORM, 0, 1);
        chance(GrowthSeed) = 1;
        depth.setTo(0, chance < 0.05f);
    }
    if (outliers) {
        // single pixels of any depth the sensor reports
        const int count = std::max(1, size.area() / 5000);
        for (int i = 0; i < count; ++i)
            depth(rng.uniform(0, size.height), rng.uniform(0, size.width)) =
                short(rng.uniform(300, 8000));
    }
    return depth;
}

// The near objects: measured depths below 1600.
cv::Mat_<uchar> nearMask(const cv::Mat_<short> &depth)
{
    return ((depth > 0) & (depth < 1600)) / 255;
}

const cv::Size FullHdSize(1920, 1080);

// The scene size named by the first argument, its width.
cv::Size sizeOf(const benchmark::State &state)
{
    for (const cv::Size &size : { SmallSize, SensorSize })
        if (state.range(0) == size.width)
            return size;
    return FullHdSize;
}

// The region sizes, largest first, of our blobs and of OpenCV's statistics.
bool sameRegionSizes(const std::vector<huxcv::Blob> &blobs, const cv::Mat &stats)
{
    std::vector<int> ours, theirs;
    for (const huxcv::Blob &blob : blobs)
        ours.push_back(blob.pixelCount);
    for (int label = 1; label < stats.rows; ++label)
        theirs.push_back(stats.at<int>(label, cv::CC_STAT_AREA));
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    return ours == theirs;
}

// Arguments: width (640: 640 x 480, 1920: 1920 x 1080), dropOuts, depthAware
// (0: mask-only labelling with eight neighbours; 1: depth-aware with four)
// and freshBlobs (0: the blob vector of the previous iteration is labelled
// into again, as a caller does frame after frame (OpenCV, too, writes into
// its previous outputs), so the previous blobs are released inside the call;
// 1: a new vector every time, released outside it) and outliers.
void BM_Labelling(benchmark::State &state)
{
    const bool depthAware = state.range(2) == 1;
    const bool freshBlobs = state.range(3) == 1;
    const cv::Mat_<short> depth =
        makeDepth(sizeOf(state), state.range(1) == 1, state.range(4) == 1);
    const cv::Mat_<uchar> mask = nearMask(depth);
    const std::vector<float> areaTable(32000, 1.0f);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    cv::Mat reference, stats, centroids;
    int count = 0;
    huxBenchCompareAlternately(
        state, RatioCounter,
        [&] {
            if (freshBlobs)
                std::vector<huxcv::Blob>().swap(blobs);
            const int ours = depthAware ? huxcv::labelConnectedComponent(depth, mask, labels, blobs,
                                                                         30000, 30000, areaTable, 0)
                                        : huxcv::labelConnectedComponent(mask, labels, blobs);
            return ours == count - 1;
        },
        [&] {
            count = cv::connectedComponentsWithStats(mask, reference, stats, centroids,
                                                     depthAware ? 4 : 8, CV_32S);
        });
    if (!sameRegionSizes(blobs, stats))
        state.SkipWithError("our regions differ from the reference's");
    state.counters["regions"] = double(blobs.size());
}
BENCHMARK(BM_Labelling)
    ->ArgNames({ "width", "dropOuts", "depthAware", "freshBlobs", "outliers" })
    ->ArgsProduct({ { SensorSize.width, FullHdSize.width }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0 } })
    ->ArgsProduct({ { SensorSize.width, FullHdSize.width }, { 1 }, { 0, 1 }, { 0 }, { 1 } })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The memory that the masks of `blobs` take: their pages in memory.
double maskKiB(const std::vector<huxcv::Blob> &blobs)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::size_t pages = 0;
    std::vector<unsigned char> resident;
    for (const huxcv::Blob &blob : blobs) {
        const std::uintptr_t first = std::uintptr_t(blob.mask.datastart) / page * page;
        const std::size_t length = std::uintptr_t(blob.mask.dataend) - first;
        resident.resize((length + page - 1) / page);
        if (mincore(reinterpret_cast<void *>(first), length, resident.data()) != 0)
            return -1;
        for (unsigned char flags : resident)
            pages += flags & 1;
    }
    return double(pages * page) / 1024;
}

// A hand (palm, fingers, forearm) and `regions - 1` isolated fragments, on a
// mask of `size`: single pixels, or with `tall` 1 pixel wide and 8 to 40
// rows tall.
cv::Mat_<uchar> handAndFragments(const cv::Size &size, int regions, int seed, bool tall)
{
    cv::Mat_<uchar> mask = nearMask(makeDepth(size, false));
    cv::Mat_<uchar> hand = cv::Mat_<uchar>::zeros(size);
    cv::Mat labels, stats, centroids;
    cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    int largest = 1;
    for (int label = 2; label < stats.rows; ++label) {
        if (stats.at<int>(label, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA))
            largest = label;
    }
    hand.setTo(1, labels == largest);
    cv::Mat_<uchar> taken;
    cv::dilate(hand, taken, cv::Mat(), cv::Point(-1, -1), 2);
    cv::RNG rng(seed);
    for (int fragment = 1; fragment < regions;) {
        const int height = tall ? rng.uniform(8, 41) : 1;
        const int x = rng.uniform(0, size.width);
        const int y = rng.uniform(0, size.height - height + 1);
        const cv::Rect around = cv::Rect(x - 1, y - 1, 3, height + 2) & cv::Rect(cv::Point(), size);
        if (cv::countNonZero(taken(around)) == 0) {
            hand(cv::Rect(x, y, 1, height)).setTo(1);
            taken(around).setTo(1);
            ++fragment;
        }
    }
    return hand;
}

// The scene of the first BM_ManyRegions call: width, regions, tall.
cv::Mat_<uchar> firstScene(const cv::Size &size, int regions, bool tall)
{
    return handAndFragments(size, regions, 5, tall);
}

// The time of the first labelling of a fresh process, ours or OpenCV's, in
// microseconds: the program started again with --first_call, which runs
// firstCall() below; -1 when that fails.
double firstCallMicroseconds(const benchmark::State &state, bool ours, int threads)
{
    char program[4096] = {};
    if (readlink("/proc/self/exe", program, sizeof program - 1) <= 0)
        return -1;
    const std::string command = std::string("'") + program
        + "' --opencv_threads=" + std::to_string(threads)
        + " --first_call=" + (ours ? "ours" : "reference") + "," + std::to_string(state.range(0))
        + "," + std::to_string(state.range(1)) + "," + std::to_string(state.range(3));
    FILE *output = popen(command.c_str(), "r");
    if (!output)
        return -1;
    double microseconds = -1;
    if (std::fscanf(output, "%lf", &microseconds) != 1)
        microseconds = -1;
    return pclose(output) == 0 ? microseconds : -1;
}

int openCVThreads = 0;

// Arguments: width, the number of regions, whether the fragments move and
// whether they are tall.
void BM_ManyRegions(benchmark::State &state)
{
    const cv::Size size = sizeOf(state);
    const int regions = int(state.range(1));
    const bool tall = state.range(3) == 1;
    std::vector<cv::Mat_<uchar>> scenes { firstScene(size, regions, tall) };
    for (int seed = 6; seed < (state.range(2) == 1 ? 13 : 6); ++seed)
        scenes.push_back(handAndFragments(size, regions, seed, tall));
    // both sides label the same scene in an iteration, whichever goes first
    std::size_t calls = 0;
    const auto scene = [&]() -> const cv::Mat_<uchar> & {
        return scenes[calls++ / 2 % scenes.size()];
    };
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    cv::Mat reference, stats, centroids;
    int count = 0;
    huxBenchCompareAlternately(
        state, RatioCounter,
        [&] { return huxcv::labelConnectedComponent(scene(), labels, blobs) == count - 1; },
        [&] {
            count =
                cv::connectedComponentsWithStats(scene(), reference, stats, centroids, 8, CV_32S);
        });
    if (!sameRegionSizes(blobs, stats))
        state.SkipWithError("our regions differ from the reference's");
    state.counters["regions"] = double(blobs.size());
    state.counters["mask_KiB"] = maskKiB(blobs);
    state.counters["full_KiB"] = double(blobs.size()) * size.area() / 1024;
    const double oursFirst = firstCallMicroseconds(state, true, openCVThreads);
    const double referenceFirst = firstCallMicroseconds(state, false, openCVThreads);
    if (oursFirst <= 0 || referenceFirst <= 0) {
        state.SkipWithError("the first call in a fresh process failed");
        return;
    }
    state.counters["first_us"] = oursFirst;
    state.counters["first_reference_us"] = referenceFirst;
    state.counters["first_ratio"] = oursFirst / referenceFirst;
}
// Up to 100 regions a call takes little time, and Google Benchmark runs as
// many as it needs; from 1000 on, the count is fixed, so that a slow first
// call cannot end the run alone.
BENCHMARK(BM_ManyRegions)
    ->ArgNames({ "width", "regions", "changing", "tall" })
    ->ArgsProduct({ { SensorSize.width, FullHdSize.width }, { 1, 10, 100 }, { 0, 1 }, { 0 } })
    ->ArgsProduct({ { SensorSize.width, FullHdSize.width }, { 10, 100 }, { 0, 1 }, { 1 } })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManyRegions)
    ->ArgNames({ "width", "regions", "changing", "tall" })
    ->ArgsProduct({ { SensorSize.width, FullHdSize.width }, { 1000, 4096 }, { 0, 1 }, { 0 } })
    // tall fragments take three columns and their rows each with their
    // gaps: 640 x 480 has room for some 2000
    ->ArgsProduct({ { SensorSize.width }, { 1000 }, { 0, 1 }, { 1 } })
    ->ArgsProduct({ { FullHdSize.width }, { 1000, 2000, 4000 }, { 0, 1 }, { 1 } })
    ->Iterations(24)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// --first_call=ours|reference,width,regions,tall: labels the first scene of
// that BM_ManyRegions instance once, as the first labelling of this process,
// and prints the microseconds it took.
int firstCall(const char *arguments)
{
    char side[16] = {};
    int width = 0, regions = 0, tall = 0;
    if (std::sscanf(arguments, "%15[a-z],%d,%d,%d", side, &width, &regions, &tall) != 4)
        return 1;
    const cv::Size size = width == SensorSize.width ? SensorSize : FullHdSize;
    const cv::Mat_<uchar> scene = firstScene(size, regions, tall == 1);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    cv::Mat reference, stats, centroids;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (std::string(side) == "ours")
        huxcv::labelConnectedComponent(scene, labels, blobs);
    else
        cv::connectedComponentsWithStats(scene, reference, stats, centroids, 8, CV_32S);
    const auto end = Clock::now();
    std::printf("%.1f\n", std::chrono::duration<double, std::micro>(end - start).count());
    return 0;
}

// Growth over the sloped background (most of the image) from its corner, or
// over the palm from its middle. Arguments: width, dropOuts, fill and limit.
void BM_RegionGrowing(benchmark::State &state)
{
    const cv::Size size = sizeOf(state);
    const cv::Mat_<short> depth = makeDepth(size, state.range(1) == 1);
    cv::Mat_<int> intDepth;
    depth.convertTo(intDepth, CV_32S);
    const cv::Mat_<uchar> allowed(size, uchar(1));
    const float tolerance = 4.5f; // between whole depths: strict and inclusive bounds agree
    const int flags = 4 | cv::FLOODFILL_MASK_ONLY | (1 << 8);
    cv::Mat ours = cv::Mat::zeros(size, CV_8UC1);
    cv::Mat reference = cv::Mat::zeros(size.height + 2, size.width + 2, CV_8UC1);
    // OpenCV also sets the one-pixel border of its mask: compare the image part
    const cv::Rect image(1, 1, size.width, size.height);
    const cv::Point seed = state.range(2) == 0
        ? GrowthSeed
        : cv::Point(size.width / 2, int(size.height * (260.0 / SensorSize.height)));
    const auto fill = [&](int limit) {
        ours.setTo(0);
        huxcv::floodfill(depth, allowed, ours, depth(seed), tolerance, tolerance, 1, limit,
                         cv::Range(seed.y, seed.y + 1), cv::Range(seed.x, seed.x + 1), false);
    };
    fill(0);
    const int pixels = cv::countNonZero(ours);
    const int limit = state.range(3) == 0 ? 0 : state.range(3) == 1 ? 2 * pixels : pixels / 2;
    huxBenchCompareAlternately(
        state, RatioCounter, [&] { fill(limit); },
        [&] {
            reference.setTo(0);
            cv::floodFill(intDepth, reference, seed, 0, nullptr, tolerance, tolerance, flags);
        });
    // compared once, outside the timing
    if (state.range(3) != 2 && cv::countNonZero(ours != reference(image)) != 0)
        state.SkipWithError("our region differs from the reference");
    state.counters["pixels"] = cv::countNonZero(ours);
}
BENCHMARK(BM_RegionGrowing)
    ->ArgNames({ "width", "dropOuts", "fill", "limit" })
    ->ArgsProduct({ { SensorSize.width, FullHdSize.width }, { 0, 1 }, { 0 }, { 0 } })
    ->ArgsProduct(
        { { SmallSize.width, SensorSize.width, FullHdSize.width }, { 1 }, { 1 }, { 0, 1 } })
    ->ArgsProduct({ { SensorSize.width }, { 1 }, { 0, 1 }, { 2 } })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_MaskedStatistics(benchmark::State &state)
{
    const cv::Mat_<short> depth = makeDepth(SensorSize, false);
    const cv::Mat_<uchar> mask = nearMask(depth);
    cv::Scalar mean, deviation;
    huxBenchCompareAlternately(
        state, RatioCounter,
        [&] {
            const float ourMean =
                huxcv::meanNonZero(depth, mask, cv::Range::all(), cv::Range::all(), 0);
            return std::abs(double(ourMean) - mean[0]) < 0.5;
        },
        [&] { cv::meanStdDev(depth, mean, deviation, mask); });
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
    huxBenchCompareAlternately(
        state, RatioCounter,
        [&] {
            bool agrees = true;
            for (std::size_t i = 0; i < contours.size(); ++i) {
                huxcv::detail::findConvexityDefects(contours[i], hulls[i], ours[i]);
                agrees = agrees && ours[i].size() == reference[i].size()
                    && (ours[i].empty() || ours[i].back().depth == reference[i].back().depth);
            }
            return agrees;
        },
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

// What each benchmark is measured against, and its goal (0: none).
struct Goal
{
    const char *reference;
    double maximumRatio;
};

Goal goalOf(const std::string &name)
{
    const bool sensorSize = name.find("/width:640/") != std::string::npos;
    if (name.rfind("BM_Labelling", 0) == 0)
        return { "cv::connectedComponentsWithStats", sensorSize ? 1.0 : 1.5 };
    if (name.rfind("BM_ManyRegions", 0) == 0) {
        // the most blobs a labelling returns, and tall fragments beyond
        // 1000, shown without a goal
        for (const char *beyond : { "/regions:4096/", "/regions:2000/", "/regions:4000/" })
            if (name.find(beyond) != std::string::npos)
                return { "cv::connectedComponentsWithStats", 0 };
        return { "cv::connectedComponentsWithStats",
                 name.find("/regions:1000/") != std::string::npos ? 3.0 : 1.5 };
    }
    if (name.rfind("BM_RegionGrowing", 0) == 0) {
        // a limit that stops the fill leaves a region that OpenCV has no match for
        if (name.find("/limit:2/") != std::string::npos)
            return { "cv::floodFill (the whole region)", 0 };
        return { "cv::floodFill", sensorSize ? 1.0 : 1.5 };
    }
    if (name.rfind("BM_MaskedStatistics", 0) == 0)
        return { "cv::meanStdDev", 0 };
    return { "cvConvexityDefects", 0 };
}

} // namespace

int main(int argc, char **argv)
{
    const int threads = huxBenchUseOpenCVThreads(argc, argv);
    constexpr const char *firstCallOption = "--first_call=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], firstCallOption, std::strlen(firstCallOption)) == 0)
            return firstCall(argv[i] + std::strlen(firstCallOption));
    }
    openCVThreads = threads;
    std::printf("OpenCV runs on %d thread%s\n", threads, threads == 1 ? "" : "s");
    const auto measured = [threads](const std::string &name, double ratio) {
        const Goal goal = goalOf(name);
        const std::string line = huxBenchRatioReporter::line(
            "%s: ours takes %.2fx the time of %s on %d OpenCV thread%s", name.c_str(), ratio,
            goal.reference, threads, threads == 1 ? "" : "s");
        if (goal.maximumRatio == 0)
            return line + " (no goal)";
        return line + huxBenchRatioReporter::line(" (goal: at most %.1fx)", goal.maximumRatio)
            + huxBenchRatioReporter::missedMark(ratio <= goal.maximumRatio);
    };
    huxBenchRatioReporter reporter(
        { { { RatioCounter, "first_ratio" },
            [measured](const std::string &name, const std::vector<double> &figures) {
                return measured(name, figures.at(0))
                    + huxBenchRatioReporter::line("; first call of a process %.2fx", figures.at(1));
            } },
          { { RatioCounter },
            [measured](const std::string &name, const std::vector<double> &figures) {
                return measured(name, figures.at(0));
            } } });
    return reporter.run(argc, argv);
}
