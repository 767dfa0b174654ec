#pragma once

#include "QAbstractVeltapTouchController.h"
#include "huxNect_export.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QSharedDataPointer>
#include <QVector3D>
#include <QVector>

class QDebug;
class QImageUShortAbstractReader;
class QVeltapTouchDataPrivate;

/*!
 * One frame of a finger-hover producer: time stamp, tracked fingers with
 * their masks and 3-D positions, depth, camera and blob images, the full
 * x,y,z depth grid and debug images.
 *
 * A value class with implicitly shared data: copies share one block until one
 * of them is changed (every setter detaches first). Copies may be handed
 * between threads (the producer's and the GUI thread); one instance must not
 * be changed in two threads at once. Registered as the meta-type
 * "QVeltapTouchData" when the library loads, for queued signals.
 */
class HUXNECT_EXPORT QVeltapTouchData
{
public:
    // Every enumeration is a 32-bit int: a producer may report values outside
    // the named ones, and they are valid too.
    enum HandPose : int { Default = 0, UnDetermined = 1, OpenHorizontal = 2 };
    // the two motions a producer reports; the hover controller can block
    // interactions on either
    enum FingerMotion : int { NoMotion = 0, PrimaryMotion = 1, SecondaryMotion = 2 };
    // horizontal swipe directions; the hover controller pairs SwipeRight with a
    // positive and SwipeLeft with a negative x of the hand speed
    enum SwipeDirection : int { SwipeLeft = 0, SwipeRight = 1, NoSwipe = 2 };

    struct HUXNECT_EXPORT Finger
    {
        QImage blobMask; // 8-bit indexed mask of the finger's hand blob, frame sized
        QImage fingerMask; // 8-bit mask of the finger itself, frame sized
        QImage extraImage; // carried for producers, read by nobody here
        QPointF displayPosition; // the tip on the screen, set by the hover controller
        QPointF extraPosition; // carried for producers, read by nobody here
        QVector3D fingerTip; // sensor space
        QVector3D handBarycenter; // sensor space
        QVector3D handSpeed;
        int id = -1; // tracking id; its low 8 bits label it in the combined blob image
        bool touching = false;
        HandPose handPose = UnDetermined;
        FingerMotion motion = NoMotion;
        double proximity = 0.0;
        int swipeDirection = NoSwipe;
        double extraValue = 0.0; // carried into the finger's hover point
    };

    // x, y, z per pixel (signed 16 bits each), row after row from the top
    struct FullDepth
    {
        int width = 0;
        int height = 0;
        QVector<qint16> points;
    };

    QVeltapTouchData();
    QVeltapTouchData(const QVeltapTouchData &other);
    QVeltapTouchData &operator=(const QVeltapTouchData &other);
    ~QVeltapTouchData();

    qint64 timestamp() const;
    void setTimestamp(qint64 timestamp);

    QList<Finger> fingerData() const;
    void setFingerData(const QList<Finger> &fingers);
    void appendFingerData(const Finger &finger);

    QImage depthImage() const;
    void setDepthImage(const QImage &image);
    QImage cameraImage() const;
    void setCameraImage(const QImage &image);
    QList<QImage> debugImages() const;
    void setDebugImages(const QList<QImage> &images);

    // The stored image, or else one painted from the fingers' masks over the
    // depth grid's size (8-bit indexed, combinedBlobPalette()): finger mask
    // pixels take the finger's label, blob mask pixels too unless another
    // label is there already, which makes them 255. Fingers whose masks are
    // not 8-bit or not of the grid's size are skipped. A built image is not
    // stored. Null when nothing is stored and the grid is empty.
    QImage combinedBlobImage() const;
    void setCombinedBlobImage(const QImage &image);
    // 256 colours: 0 black, 1..17 distinct colours repeated up to 254, 255 the overlap grey
    static QVector<QRgb> combinedBlobPalette();

    FullDepth depth() const;
    void setDepth(const FullDepth &depth);

    // "Default", "UnDetermined", "OpenHorizontal", else "[Unknown]"
    static QString handPoseToString(HandPose pose);

    // A frame whose depth grid holds x, y, z of every pixel of a 16-bit depth
    // image, x and y from the field of view of `type` (saturated to 16 bits),
    // z the pixel read as a signed 16-bit value. Without a reader one
    // "cvPng16Reader" is created through the process factory. An unreadable
    // file gives an empty frame and a warning.
    static QVeltapTouchData readDataFromDepth(const QString &path,
                                              QAbstractVeltapTouchController::ControllerType type,
                                              QImageUShortAbstractReader *reader);

private:
    QSharedDataPointer<QVeltapTouchDataPrivate> d;
};

HUXNECT_EXPORT QDebug operator<<(QDebug debug, const QVeltapTouchData::Finger &finger);

Q_DECLARE_METATYPE(QVeltapTouchData)
