#include "huxcvImageReading.h"

#include "huxcvLogging.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <opencv2/imgcodecs.hpp>

#include <climits>

namespace huxcv {

namespace {

// True when the picture's header gives a size within MaxImagePixels; logs a
// warning otherwise. The header alone is read: the picture is not decoded.
bool hasAcceptableSize(const uchar *bytes, qint64 size, const QString &filePath)
{
    QByteArray encoded = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize pictureSize = reader.size();
    if (!pictureSize.isValid()) {
        qCWarning(lcHuxCv) << "cannot read the picture size of" << filePath
                           << "from its header:" << reader.errorString();
        return false;
    }
    if (qint64(pictureSize.width()) * pictureSize.height() > MaxImagePixels) {
        qCWarning(lcHuxCv) << "refusing" << filePath << "of" << pictureSize.width() << "x"
                           << pictureSize.height() << "pixels, more than the" << MaxImagePixels
                           << "pixels read";
        return false;
    }
    return true;
}

} // namespace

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
    if (!hasAcceptableSize(bytes, size, filePath)) {
        file.unmap(bytes);
        return image;
    }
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
