#include "cvHandDescriptorTable.h"
#include "cvHandDescriptorTable_p.h"

#include "huxcvInputChecks_p.h"
#include "huxcvLogging.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

constexpr double Epsilon = 0.00001;
constexpr int GlobalValueCount = 10;
constexpr int PartialFeatureCount = 24;
constexpr int FullFeatureCount = 26;

enum GlobalValue {
    LeftmostIn, // G0: smallest first-run start over all rows
    RightmostOut, // G1: largest last-run end over all rows
    Height, // G2
    TopLeftmostIn, // G3: as G0 over the top third
    TopRightmostOut, // G4: as G1 over the top third
    BottomWidth, // G5: median widest-run width of the bottom band
    BottomIn, // G6: median widest-run start of the bottom band
    BottomOut, // G7: median widest-run end of the bottom band
    PixelCount, // G8
    MeanDepth, // G9
};

// The upper median (element count / 2), or 0 for an empty list.
double upperMedian(std::vector<int> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Window rows top..bottom and columns left..right, inclusive, inside both
// matrices of one size.
bool checkTableWindow(int top, int bottom, int left, int right, const cv::Mat &depth,
                      const cv::Mat &mask, const char *function)
{
    if (!huxcv::detail::checkMask(mask, depth.size(), "mask", function))
        return false;
    if (top > bottom || left > right) {
        qCWarning(lcHuxCv).nospace() << function << ": empty window, rows " << top << " to "
                                     << bottom << ", columns " << left << " to " << right;
        return false;
    }
    huxcv::detail::Window window;
    return huxcv::detail::checkExplicitWindow(
        cv::Range(top, bottom + 1), cv::Range(left, right + 1), depth.size(), window, function);
}

} // namespace

cvHandDescriptorTablePrivate::cvHandDescriptorTablePrivate(int top, int bottom, int left, int right,
                                                           const cv::Mat_<short> &depth,
                                                           const cv::Mat_<uchar> &mask)
    : rows(std::size_t(std::max(bottom - top + 1, 0)))
    , globalValues(GlobalValueCount, 0.0)
    , tableHeight(bottom - top + 1)
    , top(top)
    , bottom(bottom)
    , left(left)
    , right(right)
    , depth(depth)
    , mask(mask)
{ }

cvHandDescriptorTable::cvHandDescriptorTable(int top, int bottom, int left, int right,
                                             const cv::Mat_<short> &depth,
                                             const cv::Mat_<uchar> &mask)
    : d_ptr(new cvHandDescriptorTablePrivate(top, bottom, left, right, depth, mask))
{ }

cvHandDescriptorTable::cvHandDescriptorTable(const cvHandDescriptorTable &other)
    : d_ptr(new cvHandDescriptorTablePrivate(*other.d_ptr))
{ }

cvHandDescriptorTable &cvHandDescriptorTable::operator=(const cvHandDescriptorTable &other)
{
    if (this != &other)
        *d_ptr = *other.d_ptr;
    return *this;
}

cvHandDescriptorTable::~cvHandDescriptorTable() = default;

void cvHandDescriptorTable::extractHandDescriptors(int top, int bottom, int left, int right,
                                                   const cv::Mat_<short> &depth,
                                                   const cv::Mat_<uchar> &mask,
                                                   PartialHandDescriptorMetrics &out)
{
    describe(top, bottom, left, right, depth, mask, nullptr, out.features, Q_FUNC_INFO);
}

void cvHandDescriptorTable::extractHandDescriptors(int top, int bottom, int left, int right,
                                                   const cv::Mat_<short> &depth,
                                                   const cv::Mat_<uchar> &mask, float circleX,
                                                   float circleY, float circleRadius,
                                                   FullHandDescriptorMetrics &out)
{
    const float circle[3] = { circleX, circleY, circleRadius };
    describe(top, bottom, left, right, depth, mask, circle, out.features, Q_FUNC_INFO);
}

void cvHandDescriptorTable::describe(int top, int bottom, int left, int right,
                                     const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                                     const float *circle, QVector<double> &out,
                                     const char *function)
{
    if (!checkTableWindow(top, bottom, left, right, depth, mask, function))
        return;
    cvHandDescriptorTable table(top, bottom, left, right, depth, mask);
    table.computeTable();
    table.computeGlobalValues();
    table.computeFeatures();
    if (circle)
        table.computeExtraFeaturesFromCircleInfo(circle[0], circle[1], circle[2]);
    const std::vector<double> &features = table.d_func()->features;
    const std::size_t expected = circle ? FullFeatureCount : PartialFeatureCount;
    if (features.size() != expected) {
        qCWarning(lcHuxCv).nospace()
            << function << ": mismatch between computed and expeceted number of features";
    }
    out = QVector<double>(features.begin(), features.end());
}

void cvHandDescriptorTable::computeTable()
{
    Q_D(cvHandDescriptorTable);
    for (int r = d->top; r <= d->bottom; ++r) {
        HandTableRow &row = d->row(r);
        row.segments.clear();
        row.indexOfWidest = 0;
        const uchar *maskRow = d->mask[r];
        const short *depthRow = d->depth[r];
        int bestWidth = 0;
        int count = 0;
        float depthSum = 0;
        bool open = false;
        RowSegment run;
        const auto closeRun = [&](int lastColumn) {
            run.outIndex = short(lastColumn);
            if (run.width() > bestWidth) {
                bestWidth = run.width();
                row.indexOfWidest = short(row.segments.size());
            }
            row.segments.push_back(run);
            open = false;
        };
        for (int m = d->left; m <= d->right; ++m) {
            if (maskRow[m] != 0) {
                ++count;
                depthSum += float(depthRow[m]);
                if (!open) {
                    run.inIndex = short(m);
                    open = true;
                }
            } else if (open) {
                closeRun(m - 1);
            }
        }
        if (open)
            closeRun(d->right);
        row.totalSegmentLength = short(count);
        row.averageLineDistance = count > 0 ? double(depthSum / float(count)) : 0.0;
    }
}

void cvHandDescriptorTable::computeGlobalValues()
{
    Q_D(cvHandDescriptorTable);
    std::vector<double> &g = d->globalValues;
    g[LeftmostIn] = 99999999;
    g[RightmostOut] = 0;
    g[Height] = d->tableHeight;
    g[TopLeftmostIn] = 999999999;
    g[TopRightmostOut] = 0;
    const int topThirdEnd = d->top + (d->bottom - d->top) / 3;
    double pixelCount = 0, depthSum = 0;
    for (int r = d->top; r <= d->bottom; ++r) {
        const HandTableRow &row = d->row(r);
        pixelCount += row.totalSegmentLength;
        depthSum += row.averageLineDistance * row.totalSegmentLength;
        if (row.segments.empty())
            continue;
        const double in = row.segments.front().inIndex;
        const double out = row.segments.back().outIndex;
        g[LeftmostIn] = std::min(g[LeftmostIn], in);
        g[RightmostOut] = std::max(g[RightmostOut], out);
        if (r <= topThirdEnd) {
            g[TopLeftmostIn] = std::min(g[TopLeftmostIn], in);
            g[TopRightmostOut] = std::max(g[TopRightmostOut], out);
        }
    }
    g[PixelCount] = pixelCount;
    g[MeanDepth] = depthSum / pixelCount;

    // the widest run of each row of the bottom 40 %
    std::vector<int> widths, ins, outs;
    const double bandLimit = d->bottom - 0.4 * (d->bottom - d->top);
    for (int r = d->bottom; r > bandLimit; --r) {
        const HandTableRow &row = d->row(r);
        if (row.segments.empty()) {
            widths.push_back(0);
            ins.push_back(0);
            outs.push_back(0);
            continue;
        }
        const RowSegment &widest = row.segments[std::size_t(row.indexOfWidest)];
        widths.push_back(widest.width());
        ins.push_back(widest.inIndex);
        outs.push_back(widest.outIndex);
    }
    if (widths.size() >= 4) {
        g[BottomWidth] = upperMedian(widths);
        g[BottomIn] = upperMedian(ins);
        g[BottomOut] = upperMedian(outs);
    }
}

void cvHandDescriptorTable::computeFeatures()
{
    Q_D(cvHandDescriptorTable);
    const std::vector<double> &g = d->globalValues;
    std::vector<double> &f = d->features;
    f.clear();
    const int h = d->tableHeight;

    // 0: the widest span of a row, scaled by the mean depth
    int widestSpan = 0;
    bool anyRun = false;
    for (const HandTableRow &row : d->rows) {
        if (row.segments.empty())
            continue;
        const int span = row.segments.back().outIndex - row.segments.front().inIndex + 1;
        widestSpan = std::max(widestSpan, span);
        anyRun = true;
    }
    f.push_back(anyRun ? widestSpan * g[MeanDepth] / 1000 : 0.0);

    // 1-5: the fingers' band, the top 30 % of the rows
    const int bandAEnd = d->top + h * 30 / 100;
    double widthSteps = 0, runCount = 0, lastOut = 0, firstIn = 0, length = 0;
    int rowsWithRuns = 0;
    for (int r = d->top; r <= bandAEnd; ++r) {
        const std::vector<RowSegment> &runs = d->row(r).segments;
        if (runs.empty())
            continue;
        ++rowsWithRuns;
        for (std::size_t k = 0; k + 1 < runs.size(); ++k)
            widthSteps += std::abs(runs[k + 1].width() - runs[k].width());
        runCount += double(runs.size());
        lastOut += runs.back().outIndex;
        firstIn += runs.front().inIndex;
        length += d->row(r).totalSegmentLength;
    }
    const double span = d->right - d->left;
    f.push_back(widthSteps);
    f.push_back(runCount / rowsWithRuns);
    f.push_back((lastOut / rowsWithRuns - d->left) / span);
    f.push_back((firstIn / rowsWithRuns - d->left) / span);
    f.push_back(length / rowsWithRuns);

    // 6-7: two runs side by side in the top 20 %
    const auto twoRunRatio = [&](int r, double &ratio) {
        const std::vector<RowSegment> &runs = d->row(r).segments;
        if (runs.size() != 2 || runs[1].width() == 0)
            return false;
        ratio = double(runs[0].width()) / runs[1].width();
        return true;
    };
    const int bandBEnd = d->top + h * 20 / 100;
    double ratio = 0;
    f.push_back(twoRunRatio(bandBEnd, ratio) ? ratio : 0.0);
    double ratioSum = 0;
    int ratioRows = 0;
    for (int r = d->top; r <= bandBEnd; ++r) {
        if (twoRunRatio(r, ratio)) {
            ratioSum += ratio;
            ++ratioRows;
        }
    }
    f.push_back(ratioSum / (ratioRows + 1));

    // 8-23: combinations of the global values
    const double rootCount = std::sqrt(g[PixelCount]);
    const double width = g[RightmostOut] - g[LeftmostIn];
    const double topWidth = g[TopRightmostOut] - g[TopLeftmostIn];
    f.push_back(g[MeanDepth] * g[Height]);
    f.push_back(rootCount * g[Height]);
    f.push_back(g[BottomOut] - g[BottomIn] / (rootCount + Epsilon));
    f.push_back(width * g[Height] / (g[PixelCount] + Epsilon));
    f.push_back(width * g[MeanDepth] / (rootCount + Epsilon));
    f.push_back(topWidth / (rootCount + Epsilon));
    f.push_back(topWidth / (g[BottomWidth] + Epsilon));
    f.push_back((g[BottomOut] - g[BottomIn]) * g[MeanDepth]);
    f.push_back(width / (rootCount + Epsilon));
    f.push_back(rootCount * g[MeanDepth]);
    f.push_back(g[MeanDepth]);
    f.push_back((g[BottomOut] - g[TopRightmostOut]) / (g[BottomWidth] + Epsilon));
    f.push_back((g[BottomIn] - g[TopLeftmostIn]) / (g[BottomWidth] + Epsilon));
    f.push_back(width / (g[MeanDepth] + Epsilon));
    f.push_back((g[BottomOut] - g[RightmostOut]) / (g[BottomWidth] + Epsilon));
    f.push_back((g[BottomIn] - g[LeftmostIn]) / (g[BottomWidth] + Epsilon));
}

void cvHandDescriptorTable::computeExtraFeaturesFromCircleInfo(float circleX, float circleY,
                                                               float circleRadius)
{
    Q_UNUSED(circleX)
    Q_D(cvHandDescriptorTable);
    // Only a circle whose top lies below the window's top row counts. The
    // test is made in floating point, so that a circle far out (or not a
    // number) converts nothing to int that does not fit.
    const float circleTop = circleY - circleRadius;
    if (!(std::trunc(double(circleTop)) - 1 >= d->top)) {
        d->features.push_back(0);
        d->features.push_back(0);
        return;
    }
    const int lastRow = int(std::min(std::trunc(double(circleY)), double(d->bottom)));
    double length = 0;
    int rowsWithPixels = 0;
    for (int r = d->top; r <= lastRow; ++r) {
        length += d->row(r).totalSegmentLength;
        if (d->row(r).totalSegmentLength != 0)
            ++rowsWithPixels;
    }
    d->features.push_back(length / (float(rowsWithPixels) * circleRadius + Epsilon));
    d->features.push_back((circleTop - d->top) / (circleRadius + Epsilon));
}

std::vector<double> cvHandDescriptorTable::getFeatureVector()
{
    return d_func()->features;
}

const std::vector<double> &cvHandDescriptorTable::getFeatureVector() const
{
    return d_func()->features;
}

short cvHandDescriptorTable::getInIndex(int segment, int row) const
{
    return d_func()->row(row).segments[std::size_t(segment)].inIndex;
}

short cvHandDescriptorTable::getOutIndex(int segment, int row) const
{
    return d_func()->row(row).segments[std::size_t(segment)].outIndex;
}

void cvHandDescriptorTable::setInIndex(int segment, int row, short value)
{
    std::vector<RowSegment> &segments = d_func()->row(row).segments;
    if (segments.size() < std::size_t(segment) + 1)
        segments.resize(std::size_t(segment) + 1);
    segments[std::size_t(segment)].inIndex = value;
}

void cvHandDescriptorTable::setOutIndex(int segment, int row, short value)
{
    std::vector<RowSegment> &segments = d_func()->row(row).segments;
    if (segments.size() < std::size_t(segment) + 1)
        segments.resize(std::size_t(segment) + 1);
    segments[std::size_t(segment)].outIndex = value;
}

int cvHandDescriptorTable::getNumberOfSegments(int row) const
{
    return int(d_func()->row(row).segments.size());
}

void cvHandDescriptorTable::setNumberOfSegments(int row, int count)
{
    d_func()->row(row).segments.resize(std::size_t(count));
}

short cvHandDescriptorTable::getIndexOfWidest(int row) const
{
    return d_func()->row(row).indexOfWidest;
}

void cvHandDescriptorTable::setIndexOfWidest(int row, short value)
{
    d_func()->row(row).indexOfWidest = value;
}

short cvHandDescriptorTable::getTotalSegmentLength(int row) const
{
    return d_func()->row(row).totalSegmentLength;
}

void cvHandDescriptorTable::setTotalSegmentLength(int row, short value)
{
    d_func()->row(row).totalSegmentLength = value;
}

double cvHandDescriptorTable::getAverageLineDistance(int row) const
{
    return d_func()->row(row).averageLineDistance;
}

void cvHandDescriptorTable::setAverageLineDistance(int row, double value)
{
    d_func()->row(row).averageLineDistance = value;
}

void cvHandDescriptorTable::printTable() const
{
    Q_D(const cvHandDescriptorTable);
    std::ostringstream text;
    text << "tableHeight = " << d->tableHeight << '\n';
    for (const HandTableRow &row : d->rows) {
        for (const RowSegment &run : row.segments)
            text << run.inIndex << ' ' << run.outIndex << ' ';
        text << row.segments.size() << ' ' << row.indexOfWidest << ' ' << row.totalSegmentLength
             << '\n';
    }
    qCDebug(lcHuxCv).noquote() << QString::fromStdString(text.str());
}

void cvHandDescriptorTable::printRegion() const
{
    Q_D(const cvHandDescriptorTable);
    std::ostringstream text;
    text << "tableHeight = " << d->tableHeight << '\n';
    for (int r = d->top; r <= d->bottom; ++r) {
        for (int m = d->left; m <= d->right; ++m)
            text << int(d->mask(r, m)) << ' ';
        text << '\n';
    }
    qCDebug(lcHuxCv).noquote() << QString::fromStdString(text.str());
}

namespace {

QString joined(const std::vector<double> &values)
{
    std::ostringstream text;
    for (double value : values)
        text << value << ' ';
    return QString::fromStdString(text.str());
}

} // namespace

void cvHandDescriptorTable::printFeaturesVector() const
{
    qCDebug(lcHuxCv).noquote() << joined(d_func()->features);
}

void cvHandDescriptorTable::printGlobalValuesVector() const
{
    qCDebug(lcHuxCv).noquote() << joined(d_func()->globalValues);
}
