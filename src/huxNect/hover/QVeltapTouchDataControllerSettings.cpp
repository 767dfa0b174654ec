// Settings of the hover data controller: the advanced settings of its
// producer, the requested sensor id and the calibration, stored per role.
#include "QVeltapTouchDataController.h"
#include "QVeltapTouchDataController_p.h"
#include "huxHoverSettings_p.h"
#include "huxNectLogging.h"

#include <cmath>

QVariant QVeltapTouchDataController::advancedSettingValue(ScreenSettingsNames name) const
{
    Q_D(const QVeltapTouchDataController);
    return d->settings.value(name);
}

void QVeltapTouchDataController::setAdvancedSettingValue(ScreenSettingsNames name,
                                                         const QVariant &value)
{
    Q_D(QVeltapTouchDataController);
    d->settings.setValue(name, value);
}

huxSettings::Veltaptouch::Parameters QVeltapTouchDataController::advancedSettingsList() const
{
    Q_D(const QVeltapTouchDataController);
    return d->settings.parameters();
}

void QVeltapTouchDataController::readAdvancedSettingsValues()
{
    Q_D(QVeltapTouchDataController);
    d->settings.read(d->role);
}

void QVeltapTouchDataController::saveAdvancedSettingsValues()
{
    Q_D(QVeltapTouchDataController);
    if (!d->settings.save(d->role))
        qCWarning(lcHuxNect) << "Could not save the advanced settings of the hover controller";
}

void QVeltapTouchDataController::initializeControllerFromSettings(
    QAbstractVeltapTouchController *producer)
{
    Q_D(QVeltapTouchDataController);
    if (!producer) {
        qCWarning(lcHuxNect) << "No producer to initialize from the settings";
        return;
    }
    d->settings.applyTo(producer);
    setHysteresisMagnitude(advancedSettingValue(HysteresisMagnitude).toReal());
    producer->setCalibrationParameters(d->calibration);
}

double QVeltapTouchDataController::hysteresisMagnitude() const
{
    Q_D(const QVeltapTouchDataController);
    return d->hysteresis;
}

void QVeltapTouchDataController::setHysteresisMagnitude(double value)
{
    Q_D(QVeltapTouchDataController);
    if (value != d->hysteresis || std::isnan(value))
        d->hysteresis = value;
}

QString QVeltapTouchDataController::requestedSensorId() const
{
    Q_D(const QVeltapTouchDataController);
    return d->requestedSensorId;
}

void QVeltapTouchDataController::setRequestedSensorId(const QString &id)
{
    Q_D(QVeltapTouchDataController);
    if (id == d->requestedSensorId)
        return;
    d->requestedSensorId = id;
    if (d->producer)
        d->producer->setRequestedSensorId(id);
}

void QVeltapTouchDataController::readRequestedSensorId()
{
    Q_D(QVeltapTouchDataController);
    setRequestedSensorId(huxHoverSettings::readRequestedSensorId(d->role));
}

void QVeltapTouchDataController::saveRequestedSensorId()
{
    Q_D(QVeltapTouchDataController);
    if (!huxHoverSettings::saveRequestedSensorId(d->role, d->requestedSensorId))
        qCWarning(lcHuxNect) << "Could not save the requested sensor id";
}

void QVeltapTouchDataController::readCalibration()
{
    Q_D(QVeltapTouchDataController);
    static_cast<huxSettings::Veltaptouch::ScreenCalibration &>(d->calibration) =
        huxHoverSettings::readCalibration(d->role);
}

void QVeltapTouchDataController::saveCalibration()
{
    Q_D(QVeltapTouchDataController);
    if (!huxHoverSettings::saveCalibration(d->role, d->calibration))
        qCWarning(lcHuxNect) << "Could not save the hover calibration";
}

void QVeltapTouchDataController::startRecording()
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->startRecording();
    if (d->recording || !d->producer)
        return;
    d->producer->startRecording();
    d->recording = true;
}

void QVeltapTouchDataController::stopRecording()
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->stopRecording();
    if (!d->recording || !d->producer)
        return;
    d->producer->stopRecording();
    d->recording = false;
}

bool QVeltapTouchDataController::isRecording() const
{
    Q_D(const QVeltapTouchDataController);
    return d->recording;
}
