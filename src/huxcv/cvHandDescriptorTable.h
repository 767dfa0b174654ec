// Row-by-row description of a hand mask inside a window: the runs of mask
// pixels of every row, the widest run, the pixel count and the mean depth,
// ten global values drawn from them, and a feature vector of 24 numbers (26
// with a circle around the palm).
#pragma once

#include "huxcv_export.h"

#include <QScopedPointer>
#include <QVector>

#include <opencv2/core.hpp>

#include <vector>

class cvHandDescriptorTablePrivate;

class HUXCV_EXPORT cvHandDescriptorTable
{
public:
    struct PartialHandDescriptorMetrics
    {
        QVector<double> features; // 24 values
    };
    struct FullHandDescriptorMetrics
    {
        QVector<double> features; // 26 values
    };

    // Describe the mask inside the window of rows top..bottom and columns
    // left..right (all inclusive); the depth map and the mask must have the
    // same size and hold the window, otherwise the call warns and leaves
    // `out` unchanged. Bands of the window without any mask pixel give
    // features that are not finite.
    static void extractHandDescriptors(int top, int bottom, int left, int right,
                                       const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                                       PartialHandDescriptorMetrics &out);
    // As above, with two more features from a circle around the palm (its
    // centre row and radius; the centre column is not used).
    static void extractHandDescriptors(int top, int bottom, int left, int right,
                                       const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                                       float circleX, float circleY, float circleRadius,
                                       FullHandDescriptorMetrics &out);

    cvHandDescriptorTable(const cvHandDescriptorTable &other);
    cvHandDescriptorTable &operator=(const cvHandDescriptorTable &other);

protected:
    // The steps run in this order: computeTable, computeGlobalValues,
    // computeFeatures, then optionally computeExtraFeaturesFromCircleInfo.
    // The window must lie inside both matrices (the entry points check it).
    cvHandDescriptorTable(int top, int bottom, int left, int right, const cv::Mat_<short> &depth,
                          const cv::Mat_<uchar> &mask);
    virtual ~cvHandDescriptorTable();

    void computeTable();
    void computeGlobalValues();
    void computeFeatures();
    void computeExtraFeaturesFromCircleInfo(float circleX, float circleY, float circleRadius);

    std::vector<double> getFeatureVector();
    const std::vector<double> &getFeatureVector() const;

    // Rows are image rows (top..bottom), segments their runs in column order.
    short getInIndex(int segment, int row) const;
    short getOutIndex(int segment, int row) const;
    // Grow the row's run list to segment + 1 entries when it is shorter.
    void setInIndex(int segment, int row, short value);
    void setOutIndex(int segment, int row, short value);
    int getNumberOfSegments(int row) const;
    void setNumberOfSegments(int row, int count);
    short getIndexOfWidest(int row) const;
    void setIndexOfWidest(int row, short value);
    short getTotalSegmentLength(int row) const;
    void setTotalSegmentLength(int row, short value);
    double getAverageLineDistance(int row) const;
    void setAverageLineDistance(int row, double value);

    // Diagnostic dumps, one debug message each.
    void printTable() const;
    void printRegion() const;
    void printFeaturesVector() const;
    void printGlobalValuesVector() const;

private:
    // Runs the steps on the window (after checking it) and copies the
    // features to `out`; with a circle (x, y, radius) the circle features too.
    static void describe(int top, int bottom, int left, int right, const cv::Mat_<short> &depth,
                         const cv::Mat_<uchar> &mask, const float *circle, QVector<double> &out,
                         const char *function);

    QScopedPointer<cvHandDescriptorTablePrivate> d_ptr;
    Q_DECLARE_PRIVATE(cvHandDescriptorTable)
};
