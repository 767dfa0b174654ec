#include "huxcvImageReading.h"

#include "huxcvLogging.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include <climits>

namespace huxcv {

cv::Mat readImage(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcHuxCv) << "cannot open" << filePath << file.errorString();
        return cv::Mat();
    }
    const qint64 size = file.size();
    if (size <= 0 || size > INT_MAX) {
        qCDebug(lcHuxCv) << "cannot decode" << filePath << "of" << size << "bytes";
        return cv::Mat();
    }
    uchar *bytes = file.map(0, size);
    if (!bytes) {
        qCDebug(lcHuxCv) << "cannot map" << filePath << file.errorString();
        return cv::Mat();
    }
    cv::Mat image;
    try {
        // the mapped bytes, wrapped without copying
        const cv::Mat encoded(1, int(size), CV_8UC1, bytes);
        image = cv::imdecode(encoded, cv::IMREAD_GRAYSCALE | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const cv::Exception &exception) {
        qCDebug(lcHuxCv) << "cannot decode" << filePath << exception.what();
        image.release();
    }
    file.unmap(bytes);
    if (image.empty())
        qCDebug(lcHuxCv) << "cannot decode" << filePath;
    return image;
}

} // namespace huxcv
