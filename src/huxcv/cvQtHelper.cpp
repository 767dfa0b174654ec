#include "cvQtHelper.h"

#include "huxcvLogging.h"

#include <QVector>

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr QRgb AboveRange = 0xFFFFD2D2;
constexpr QRgb BelowRange = 0xFF000014;

QRgb grey(unsigned level)
{
    return 0xFF000000u | (level * 0x010101u);
}

// The colour tables of the indexed images, built once when the library loads.
struct cvQtColorTables
{
    cvQtColorTables()
        : greys(256)
        , labels(256)
    {
        static const QRgb palette[17] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                          0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF, 0xFF7F0000,
                                          0xFF007F00, 0xFF00007F, 0xFFFF7F00, 0xFF7F00FF,
                                          0xFF00FF7F, 0xFF7FFF00, 0xFFFF007F, 0xFF007FFF,
                                          0xFF7F7F7F };
        for (int i = 0; i < 256; ++i)
            greys[i] = grey(unsigned(i));
        labels[0] = 0xFF000000;
        for (int k = 1; k < 256; ++k)
            labels[k] = palette[(k - 1) % 17];
    }

    QVector<QRgb> greys;
    QVector<QRgb> labels;
};

const cvQtColorTables colorTables;

QImage indexedImage(const cv::Mat_<uchar> &matrix, const QVector<QRgb> &colors)
{
    QImage image(matrix.cols, matrix.rows, QImage::Format_Indexed8);
    if (image.isNull())
        return image;
    const qsizetype pixels = qsizetype(matrix.cols) * matrix.rows;
    if (image.sizeInBytes() == pixels && matrix.isContinuous()) {
        std::memcpy(image.bits(), matrix.ptr<uchar>(0), std::size_t(pixels));
    } else {
        for (int y = 0; y < matrix.rows; ++y)
            std::memcpy(image.scanLine(y), matrix[y], std::size_t(matrix.cols));
    }
    image.setColorTable(colors);
    return image;
}

// `value(y, x)` gives a pixel's value as double.
template<typename Value> QImage rampImage(int rows, int cols, double min, double max, Value value)
{
    QImage image(cols, rows, QImage::Format_RGB32);
    const double scale = 256.0 / (max - min);
    for (int y = 0; y < rows; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < cols; ++x) {
            const double c = value(y, x);
            if (c >= max) {
                line[x] = AboveRange;
            } else if (c < min) {
                line[x] = BelowRange;
            } else {
                const double level = std::trunc(scale * (c - min));
                line[x] = grey(std::isfinite(level) ? unsigned(static_cast<long long>(level) & 0xFF)
                                                    : 0u);
            }
        }
    }
    return image;
}

template<typename T> QImage rampImage(const cv::Mat_<T> &matrix, double min, double max)
{
    return rampImage(matrix.rows, matrix.cols, min, max,
                     [&](int y, int x) { return double(matrix(y, x)); });
}

} // namespace

QImage cvQtHelper::cvToQtImage(const cv::Mat_<uchar> &image)
{
    return indexedImage(image, colorTables.greys);
}

QImage cvQtHelper::cvToQtImageMask(const cv::Mat_<uchar> &labels)
{
    return indexedImage(labels, colorTables.labels);
}

QImage cvQtHelper::cvToQtImage(const cv::Mat_<short> &depth, double min, double max)
{
    return rampImage(depth, min, max);
}

QImage cvQtHelper::cvToQtImage(const cv::Mat_<unsigned short> &depth, double min, double max)
{
    return rampImage(depth, min, max);
}

QImage cvQtHelper::cvToQtImage(const cv::Mat_<float> &depth, double min, double max)
{
    if (min == 0 && max == 0 && !depth.empty())
        cv::minMaxIdx(depth, &min, &max);
    return rampImage(depth, min, max);
}

QImage cvQtHelper::cvToQtImage(const cv::Mat_<cv::Vec3s> &points, int channel, double min,
                               double max)
{
    if (channel < 0 || channel > 2) {
        qCWarning(lcHuxCv) << "a 3-D point image has no channel" << channel;
        return QImage();
    }
    return rampImage(points.rows, points.cols, min, max,
                     [&](int y, int x) { return double(points(y, x)[channel]); });
}

QImage cvQtHelper::cvToQtImage(const cv::Mat_<int> &counts)
{
    QImage image(counts.cols, counts.rows, QImage::Format_RGB32);
    for (int y = 0; y < counts.rows; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int *row = counts[y];
        for (int x = 0; x < counts.cols; ++x) {
            const auto value = static_cast<std::uint32_t>(row[x]);
            line[x] = grey(value < 256 ? value : 255u);
        }
    }
    return image;
}
