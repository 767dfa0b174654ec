// Small matrices for the huxcv tests, drawn as text so that a case table
// shows its input: one string per row, '.' is 0, '#' is 1 and a digit is its
// value. Also the OpenCV comparisons the tests share.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTest>

#include <opencv2/core.hpp>

#include <initializer_list>
#include <vector>

namespace huxcvTest {

inline cv::Mat_<uchar> art(const QStringList &rows)
{
    cv::Mat_<uchar> mask(rows.size(), rows.isEmpty() ? 0 : rows.first().size(), uchar(0));
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < mask.cols; ++x) {
            const QChar c = rows[y].at(x);
            mask(y, x) = c == QLatin1Char('#') ? 1 : c.isDigit() ? uchar(c.digitValue()) : 0;
        }
    }
    return mask;
}

// The inverse of art(): a readable form for failure messages.
inline QByteArray drawn(const cv::Mat &mask)
{
    QByteArray text;
    for (int y = 0; y < mask.rows; ++y) {
        text += '\n';
        for (int x = 0; x < mask.cols; ++x) {
            const uchar value = mask.at<uchar>(y, x);
            text += value == 0 ? '.' : value == 1 ? '#' : value < 10 ? char('0' + value) : '*';
        }
    }
    return text;
}

// A depth map from rows of values.
template<typename T> cv::Mat_<T> depths(std::initializer_list<std::initializer_list<double>> rows)
{
    cv::Mat_<T> depth(int(rows.size()), int(rows.begin()->size()));
    int y = 0;
    for (const auto &row : rows) {
        int x = 0;
        for (double value : row)
            depth(y, x++) = T(value);
        ++y;
    }
    return depth;
}

// A 3-D point image whose depth channel is `z` (x and y hold the column and row).
inline cv::Mat_<cv::Vec3s> pointsWithDepth(const cv::Mat_<short> &z)
{
    cv::Mat_<cv::Vec3s> points(z.size());
    for (int y = 0; y < z.rows; ++y) {
        for (int x = 0; x < z.cols; ++x)
            points(y, x) = cv::Vec3s(short(x), short(y), z(y, x));
    }
    return points;
}

inline bool sameMatrix(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type()
        && (a.empty() || cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0);
}

// A pixel-area table with the same area for every depth.
inline std::vector<float> flatAreaTable(float area = 1.0f)
{
    return std::vector<float>(32000, area);
}

} // namespace huxcvTest

// matrices and windows as columns of case tables
Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(cv::Range)
Q_DECLARE_METATYPE(cv::Point2f)
Q_DECLARE_METATYPE(cv::Size)
Q_DECLARE_METATYPE(cv::Rect)
Q_DECLARE_METATYPE(cv::Size2f)
Q_DECLARE_METATYPE(std::vector<cv::Point2f>)
Q_DECLARE_METATYPE(std::vector<cv::Point>)

// QCOMPARE of two masks that prints both as drawings when they differ.
#define HUXCV_COMPARE_MASKS(actual, expected)                                                      \
    QVERIFY2(huxcvTest::sameMatrix(actual, expected),                                              \
             (QByteArray("got:") + huxcvTest::drawn(actual)                                        \
              + "\nexpected:" + huxcvTest::drawn(expected))                                        \
                 .constData())
