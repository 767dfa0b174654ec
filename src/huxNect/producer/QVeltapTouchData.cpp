#include "QVeltapTouchData.h"

#include "QImageUShortAbstractReader.h"
#include "huxAbstractProcessFactory.h"
#include "huxNectLogging.h"
#include "huxSmartPointer.h"

#include <QDebug>
#include <QSharedData>
#include <QVector2D>

#include <cmath>
#include <limits>

class QVeltapTouchDataPrivate : public QSharedData
{
public:
    qint64 timestamp = 0;
    QList<QVeltapTouchData::Finger> fingerData;
    QImage depthImage;
    QImage cameraImage;
    QImage combinedBlobImage;
    QVeltapTouchData::FullDepth depth;
    QList<QImage> debugImages;
};

namespace {

void registerMetaType()
{
    qRegisterMetaType<QVeltapTouchData>("QVeltapTouchData");
}
Q_CONSTRUCTOR_FUNCTION(registerMetaType)

constexpr uchar overlapLabel = 255;

QVector<QRgb> buildPalette()
{
    static const QRgb distinct[17] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xffff00ff,
                                       0xff00ffff, 0xffffffff, 0xff7f0000, 0xff007f00, 0xff00007f,
                                       0xffff7f00, 0xff7f00ff, 0xff00ff7f, 0xff7fff00, 0xffff007f,
                                       0xff007fff, 0xff7f7f7f };
    QVector<QRgb> palette(256);
    palette[0] = 0xff000000;
    for (int index = 1; index < overlapLabel; ++index)
        palette[index] = distinct[(index - 1) % 17];
    palette[overlapLabel] = 0xffd2d2d2;
    return palette;
}

// A finger is painted only when both masks are 8-bit images of the grid's
// size, the blob mask indexed: anything else would be read with the wrong
// row length.
bool canPaint(const QVeltapTouchData::Finger &finger, const QSize &size)
{
    return finger.blobMask.size() == size && finger.blobMask.format() == QImage::Format_Indexed8
        && finger.fingerMask.size() == size && finger.fingerMask.depth() == 8;
}

qint16 saturatedCoordinate(float value)
{
    const float truncated = std::trunc(value);
    if (!(truncated > std::numeric_limits<qint16>::min())) // NaN included
        return std::isnan(truncated) ? 0 : std::numeric_limits<qint16>::min();
    if (truncated >= std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    return qint16(truncated);
}

} // namespace

QVeltapTouchData::QVeltapTouchData()
    : d(new QVeltapTouchDataPrivate)
{ }

QVeltapTouchData::QVeltapTouchData(const QVeltapTouchData &other) = default;
QVeltapTouchData &QVeltapTouchData::operator=(const QVeltapTouchData &other) = default;
QVeltapTouchData::~QVeltapTouchData() = default;

qint64 QVeltapTouchData::timestamp() const
{
    return d->timestamp;
}

void QVeltapTouchData::setTimestamp(qint64 timestamp)
{
    d->timestamp = timestamp;
}

QList<QVeltapTouchData::Finger> QVeltapTouchData::fingerData() const
{
    return d->fingerData;
}

void QVeltapTouchData::setFingerData(const QList<Finger> &fingers)
{
    d->fingerData = fingers;
}

void QVeltapTouchData::appendFingerData(const Finger &finger)
{
    d->fingerData.append(finger);
}

QImage QVeltapTouchData::depthImage() const
{
    return d->depthImage;
}

void QVeltapTouchData::setDepthImage(const QImage &image)
{
    d->depthImage = image;
}

QImage QVeltapTouchData::cameraImage() const
{
    return d->cameraImage;
}

void QVeltapTouchData::setCameraImage(const QImage &image)
{
    d->cameraImage = image;
}

QList<QImage> QVeltapTouchData::debugImages() const
{
    return d->debugImages;
}

void QVeltapTouchData::setDebugImages(const QList<QImage> &images)
{
    d->debugImages = images;
}

QVector<QRgb> QVeltapTouchData::combinedBlobPalette()
{
    static const QVector<QRgb> palette = buildPalette(); // thread-safe static initialisation
    return palette;
}

QImage QVeltapTouchData::combinedBlobImage() const
{
    if (!d->combinedBlobImage.isNull())
        return d->combinedBlobImage;

    const QSize size(d->depth.width, d->depth.height);
    QImage combined(size, QImage::Format_Indexed8);
    if (combined.isNull())
        return combined;
    combined.fill(0);
    combined.setColorTable(combinedBlobPalette());

    for (const Finger &finger : qAsConst(d->fingerData)) {
        if (!canPaint(finger, size))
            continue;
        const uchar label = uchar(finger.id & 0xff);
        for (int row = 0; row < size.height(); ++row) {
            const uchar *fingerRow = finger.fingerMask.constScanLine(row);
            const uchar *blobRow = finger.blobMask.constScanLine(row);
            uchar *out = combined.scanLine(row);
            for (int column = 0; column < size.width(); ++column) {
                if (fingerRow[column])
                    out[column] = label;
                else if (blobRow[column])
                    out[column] = out[column] ? overlapLabel : label;
            }
        }
    }
    return combined;
}

void QVeltapTouchData::setCombinedBlobImage(const QImage &image)
{
    d->combinedBlobImage = image;
}

QVeltapTouchData::FullDepth QVeltapTouchData::depth() const
{
    return d->depth;
}

void QVeltapTouchData::setDepth(const FullDepth &depth)
{
    d->depth = depth;
}

QString QVeltapTouchData::handPoseToString(HandPose pose)
{
    switch (pose) {
    case Default:
        return QStringLiteral("Default");
    case UnDetermined:
        return QStringLiteral("UnDetermined");
    case OpenHorizontal:
        return QStringLiteral("OpenHorizontal");
    }
    return QStringLiteral("[Unknown]");
}

QVeltapTouchData
QVeltapTouchData::readDataFromDepth(const QString &path,
                                    QAbstractVeltapTouchController::ControllerType type,
                                    QImageUShortAbstractReader *reader)
{
    QVeltapTouchData frame;

    // A created reader is ours and goes with the last holder. A given one is
    // held for the call only when it is already reference counted: retaining
    // an object nobody retained would delete it on release, under its owner.
    huxSmartPointer<huxAbstractProcess> created;
    huxSmartPointer<QImageUShortAbstractReader> held;
    if (!reader) {
        created = huxAbstractProcessFactory::instance()->createSmartPointer(
            QStringLiteral("cvPng16Reader"));
        reader = qobject_cast<QImageUShortAbstractReader *>(created.data());
        if (!reader) {
            qCWarning(lcHuxNect) << "Could not create pngReader";
            return frame;
        }
    } else if (reader->referenceCount() > 0) {
        held.reset(reader);
    }

    const QImageUShort image = reader->read(path);
    if (image.isNull()) {
        qCWarning(lcHuxNect) << "Unable to read depth from " << path;
        return frame;
    }

    const QAbstractVeltapTouchController::CameraFieldOfView fov =
        QAbstractVeltapTouchController::cameraFOV(type);
    const qint64 pointCount = qint64(image.width()) * image.height() * 3;
    if (pointCount > std::numeric_limits<int>::max() / qint64(sizeof(qint16))) {
        qCWarning(lcHuxNect) << "Depth image too large for a depth grid:" << path << image.size();
        return frame;
    }
    FullDepth depth;
    depth.width = image.width();
    depth.height = image.height();
    depth.points.resize(int(pointCount));
    const auto *samples = reinterpret_cast<const qint16 *>(image.constBits());
    qint16 *out = depth.points.data();
    for (int row = 0; row < depth.height; ++row) {
        for (int column = 0; column < depth.width; ++column) {
            const qint16 z = *samples++;
            const QVector2D xy = fov.xyFromIJZ(column, row, z);
            *out++ = saturatedCoordinate(xy.x());
            *out++ = saturatedCoordinate(xy.y());
            *out++ = z;
        }
    }
    frame.setDepth(depth);
    return frame;
}

QDebug operator<<(QDebug debug, const QVeltapTouchData::Finger &finger)
{
    QDebugStateSaver saver(debug); // restores the caller's spacing
    debug.nospace() << "finger tip:" << finger.fingerTip
                    << ", hand barycenter:" << finger.handBarycenter
                    << ", hand pose:" << QVeltapTouchData::handPoseToString(finger.handPose)
                    << ", hand speed:" << finger.handSpeed
                    << ", swipe direction:" << finger.swipeDirection;
    return debug;
}
