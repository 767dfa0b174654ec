#pragma once

#include "huxAbstractProcess.h"
#include "huxNect_export.h"

#include <QList>
#include <QMatrix4x4>
#include <QPointF>
#include <QVector3D>

/*!
 * The interface of a sensor calibration process (from a plug-in, created by
 * the identifier "cvSensorCalibrationProcess"): given corresponding sensor
 * and display points, update() returns 0 on success and the two matrices
 * then hold, in their first two rows, the sensor-to-normalized-display map
 * and the display-to-sensor map (columns 0 to 2 linear, column 3 offset).
 */
class HUXNECT_EXPORT huxAbstractSensorCalibrationProcess : public huxAbstractProcess
{
    Q_OBJECT
public:
    huxAbstractSensorCalibrationProcess(const huxAbstractSensorCalibrationProcess &other);
    ~huxAbstractSensorCalibrationProcess() override;

    virtual void setSensorPoints(QList<QVector3D> points) = 0;
    virtual void setDisplayPoints(QList<QPointF> points) = 0;
    virtual QMatrix4x4 sensorToDisplayMatrix() = 0;
    virtual QMatrix4x4 displayToSensorMatrix() = 0;
    // the residual error of the last update(); not used by the hover controller
    virtual double calibrationError() const = 0;

protected:
    huxAbstractSensorCalibrationProcess();
};
