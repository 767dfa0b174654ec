#pragma once

#include "huxcore_export.h"

#include <QMetaType>
#include <QPointF>
#include <QVector3D>

class QDataStream;

namespace huxSettings {
namespace Veltaptouch {

/*!
 * Advanced parameters of one finger-hover sensor, stored whole as one
 * setting. The members keep the order in which the sensor controller reads
 * them.
 */
struct HUXCORE_EXPORT Parameters
{
    double handBarycenterMinCutoffFrequency = 1.0;
    double handBarycenterSlope = 0.007;
    double fingerMinCutoffFrequency = 1.0;
    double fingerSlope = 0.007;
    int handSegmentationMode = 0;
    double handAreaFirstFactor = 1.0;
    double handAreaSecondFactor = 1.0;
    bool automaticHandArea = true;
    double advancedValue = 0.0;
    double maximumFingerDistance = 100.0;
    double hysteresisMagnitude = 5.0;
    int reserved = 0; // kept for the stored layout; read by nobody
    int sensorViewDirection = 0;
    double thresholdXMax = 1000.0;
    double thresholdXMin = -1000.0;
    double thresholdYMax = 1000.0;
    double thresholdYMin = -1000.0;
    double thresholdZMax = 1000.0;
    double thresholdZMin = 0.0;
    double tiltAngle = 0.0;
    double interactionDistance = 50.0;

    bool operator==(const Parameters &other) const;
    bool operator!=(const Parameters &other) const { return !(*this == other); }
};

/*!
 * A finger-hover calibration: the sensor-to-display map (o1, a, b) and the
 * display-to-sensor map (o2, c, d).
 */
struct HUXCORE_EXPORT ScreenCalibration
{
    QPointF o1;
    QVector3D a;
    QVector3D b;
    QPointF o2;
    QVector3D c;
    QVector3D d;

    bool operator==(const ScreenCalibration &other) const;
    bool operator!=(const ScreenCalibration &other) const { return !(*this == other); }
};

HUXCORE_EXPORT QDataStream &operator<<(QDataStream &stream, const Parameters &parameters);
HUXCORE_EXPORT QDataStream &operator>>(QDataStream &stream, Parameters &parameters);
HUXCORE_EXPORT QDataStream &operator<<(QDataStream &stream, const ScreenCalibration &calibration);
HUXCORE_EXPORT QDataStream &operator>>(QDataStream &stream, ScreenCalibration &calibration);

// Registers both classes with Qt's meta-type system, with their stream
// operators and equality, so that they travel in QVariant, are compared by
// value and survive a round trip through an INI file. Safe to call often.
HUXCORE_EXPORT void registerMetaTypes();

} // namespace Veltaptouch
} // namespace huxSettings

Q_DECLARE_METATYPE(huxSettings::Veltaptouch::Parameters)
Q_DECLARE_METATYPE(huxSettings::Veltaptouch::ScreenCalibration)
