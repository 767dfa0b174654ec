#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QAbstractVeltapTouchController.h"
#include "huxNect_export.h"
#include "huxVeltaptouchSettings.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QVector3D>

class QWidget;

/*!
 * Where a fingertip lies on the screen: the two affine maps between the
 * sensor's space and normalized display coordinates (0 to 1 across the
 * screen), and the geometry of the screen that scales them to pixels.
 *
 * A calibration is measured by the outside process "cvSensorCalibrationProcess",
 * computed for a sensor at a default place beside a 16:9 screen, or read from
 * a recording's settings file; a refused one changes nothing. Storing it per
 * role is huxHoverSettings' job; handing it to a producer, the controller's.
 */
class HUXNECT_TEST_EXPORT huxHoverCalibration
{
public:
    using Parameters = QAbstractVeltapTouchController::CalibrationParameters;
    using ScreenCalibration = huxSettings::Veltaptouch::ScreenCalibration;

    const Parameters &parameters() const { return m_parameters; }
    //! Takes the stored form of a calibration, member for member.
    void setParameters(const ScreenCalibration &calibration);

    QRect screenRect() const { return m_screenRect; }
    /*!
     * Measures the screen that shows \a receiver (the primary screen without
     * one); a fixed 1024 x 768 rectangle without a QApplication.
     */
    void updateScreenGeometry(const QWidget *receiver);

    //! The screen pixel over the sensor point \a point; not clamped.
    QPointF sensorToDisplay(const QVector3D &point) const;
    //! The sensor point on the screen plane under the screen pixel \a point.
    QVector3D displayToSensor(const QPointF &point) const;
    //! The screen pixel \a point in normalized display coordinates.
    QPointF normalizedDisplayPosition(const QPointF &point) const;
    //! The sensor's length unit across one screen pixel.
    double millimetresPerPixel() const;
    //! A view of the screen from in front of it, for a mirror of the hand.
    void mirrorView(QVector3D &center, QVector3D &eye, QVector3D &up) const;

    /*!
     * Measures the maps from point pairs (sensor point i lies over display
     * point i) with the process "cvSensorCalibrationProcess". False, and
     * nothing changes, without the process or when it fails.
     */
    bool measure(const QList<QVector3D> &sensorPoints, const QList<QPointF> &displayPoints);
    /*!
     * The maps for a 16:9 screen of \a diagonalInches seen by a sensor of
     * kind \a type: centred on the screen (FOGALE) or beyond its top edge
     * looking across it (beyond its bottom edge when \a flip is not 0). False,
     * and nothing changes, for a diagonal or kind that gives no finite maps.
     */
    bool setDefault(QAbstractVeltapTouchController::ControllerType type, int flip,
                    double diagonalInches);
    /*!
     * The calibration of the recording's settings file \a path. False, and
     * nothing changes, when there is none, when the value is not a whole
     * calibration (of another type, cut short, or mapping the screen onto a
     * line or a point: the screen less than one square step of the sensor,
     * or the sensor's whole range less than the screen), or when it is not
     * finite, reaches beyond the sensor's 16-bit range or maps sensor space
     * implausibly.
     */
    bool readFromRecording(const QString &path);

private:
    Parameters m_parameters;
    QRect m_screenRect;
};
