// Settings of the hover data controller: the advanced settings of its
// producer, the requested sensor id and the calibration, stored per role.
#include "QVeltapTouchDataController.h"
#include "QVeltapTouchDataController_p.h"
#include "huxNectLogging.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"

#include <cmath>

namespace {
using Names = QVeltapTouchDataController::ScreenSettingsNames;
using Parameters = huxSettings::Veltaptouch::Parameters;
using C = QVeltapTouchDataController;

// where each advanced setting lives: one of the Parameters members or one
// of the controller's three int members
struct AdvancedSetting
{
    double Parameters::*realMember;
    int Parameters::*intMember;
    bool Parameters::*boolMember;
    int QVeltapTouchDataControllerPrivate::*controllerMember;
};

AdvancedSetting advancedSetting(Names name)
{
    using P = QVeltapTouchDataControllerPrivate;
    const auto real = [](double Parameters::*m) {
        return AdvancedSetting { m, nullptr, nullptr, nullptr };
    };
    const auto integer = [](int Parameters::*m) {
        return AdvancedSetting { nullptr, m, nullptr, nullptr };
    };
    const auto own = [](int P::*m) {
        return AdvancedSetting { nullptr, nullptr, nullptr, m };
    };
    switch (name) {
    case C::HandBarycenterMinCutoffFrequency:
        return real(&Parameters::handBarycenterMinCutoffFrequency);
    case C::HandBarycenterSlope:
        return real(&Parameters::handBarycenterSlope);
    case C::FingerMinCutoffFrequency:
        return real(&Parameters::fingerMinCutoffFrequency);
    case C::FingerSlope:
        return real(&Parameters::fingerSlope);
    case C::HandSegmentationMode:
        return integer(&Parameters::handSegmentationMode);
    case C::HandAreaFirstFactor:
        return real(&Parameters::handAreaFirstFactor);
    case C::HandAreaSecondFactor:
        return real(&Parameters::handAreaSecondFactor);
    case C::AutomaticHandArea:
        return AdvancedSetting { nullptr, nullptr, &Parameters::automaticHandArea, nullptr };
    case C::AdvancedValue:
        return real(&Parameters::advancedValue);
    case C::MaximumFingerDistance:
        return real(&Parameters::maximumFingerDistance);
    case C::HysteresisMagnitude:
        return real(&Parameters::hysteresisMagnitude);
    case C::SensorViewDirection:
        return integer(&Parameters::sensorViewDirection);
    case C::ThresholdXMax:
        return real(&Parameters::thresholdXMax);
    case C::ThresholdXMin:
        return real(&Parameters::thresholdXMin);
    case C::ThresholdYMax:
        return real(&Parameters::thresholdYMax);
    case C::ThresholdYMin:
        return real(&Parameters::thresholdYMin);
    case C::ThresholdZMax:
        return real(&Parameters::thresholdZMax);
    case C::ThresholdZMin:
        return real(&Parameters::thresholdZMin);
    case C::TiltAngle:
        return real(&Parameters::tiltAngle);
    case C::InteractionDistance:
        return real(&Parameters::interactionDistance);
    case C::HistorySize:
        return own(&P::historySize);
    case C::IntegrationTime:
        return own(&P::integrationTime);
    case C::AmplitudeThreshold:
        return own(&P::amplitudeThreshold);
    }
    return AdvancedSetting { nullptr, nullptr, nullptr, nullptr };
}
} // namespace

const huxSettings::Setting &
QVeltapTouchDataControllerPrivate::roleSetting(const huxSettings::Setting &primary,
                                               const huxSettings::Setting &secondary) const
{
    return role == QVeltapTouchDataController::Secondary ? secondary : primary;
}

QVariant QVeltapTouchDataController::advancedSettingValue(ScreenSettingsNames name) const
{
    Q_D(const QVeltapTouchDataController);
    const AdvancedSetting setting = advancedSetting(name);
    if (setting.realMember)
        return d->parameters.*setting.realMember;
    if (setting.intMember)
        return d->parameters.*setting.intMember;
    if (setting.boolMember)
        return d->parameters.*setting.boolMember;
    if (setting.controllerMember)
        return d->*setting.controllerMember;
    return QVariant();
}

void QVeltapTouchDataController::setAdvancedSettingValue(ScreenSettingsNames name,
                                                         const QVariant &value)
{
    Q_D(QVeltapTouchDataController);
    const AdvancedSetting setting = advancedSetting(name);
    if (setting.realMember)
        d->parameters.*setting.realMember = value.toReal();
    else if (setting.intMember)
        d->parameters.*setting.intMember = value.toInt();
    else if (setting.boolMember)
        d->parameters.*setting.boolMember = value.toBool();
    else if (setting.controllerMember)
        d->*setting.controllerMember = value.toInt();
}

huxSettings::Veltaptouch::Parameters QVeltapTouchDataController::advancedSettingsList() const
{
    Q_D(const QVeltapTouchDataController);
    return d->parameters;
}

void QVeltapTouchDataController::readAdvancedSettingsValues()
{
    Q_D(QVeltapTouchDataController);
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    huxSettingsManager *store = huxSettingsManager::instance();
    d->parameters = settingValueAs<Parameters>(store->value(
        d->roleSetting(primaryControllerScreenValues, secondaryControllerScreenValues), true));
    d->historySize =
        store->valueAsInt(d->roleSetting(primaryHistorySize, secondaryHistorySize), true);
    d->integrationTime =
        store->valueAsInt(d->roleSetting(primaryIntegrationTime, secondaryIntegrationTime), true);
    d->amplitudeThreshold = store->valueAsInt(
        d->roleSetting(primaryAmplitudeThreshold, secondaryAmplitudeThreshold), true);
}

void QVeltapTouchDataController::saveAdvancedSettingsValues()
{
    Q_D(QVeltapTouchDataController);
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    huxSettingsManager *store = huxSettingsManager::instance();
    store->setValue(d->roleSetting(primaryControllerScreenValues, secondaryControllerScreenValues),
                    QVariant::fromValue(d->parameters), true);
    store->setValue(d->roleSetting(primaryHistorySize, secondaryHistorySize), d->historySize, true);
    store->setValue(d->roleSetting(primaryIntegrationTime, secondaryIntegrationTime),
                    d->integrationTime, true);
    store->setValue(d->roleSetting(primaryAmplitudeThreshold, secondaryAmplitudeThreshold),
                    d->amplitudeThreshold, true);
}

void QVeltapTouchDataController::initializeControllerFromSettings(
    QAbstractVeltapTouchController *producer)
{
    Q_D(QVeltapTouchDataController);
    if (!producer) {
        qCWarning(lcHuxNect) << "No producer to initialize from the settings";
        return;
    }
    const auto toInt = [this](ScreenSettingsNames name) {
        return advancedSettingValue(name).toInt();
    };
    const auto toReal = [this](ScreenSettingsNames name) {
        return advancedSettingValue(name).toReal();
    };
    producer->setThresholds(toInt(ThresholdXMin), toInt(ThresholdXMax), toInt(ThresholdYMin),
                            toInt(ThresholdYMax), toInt(ThresholdZMin), toInt(ThresholdZMax));
    producer->setTiltAngle(toReal(TiltAngle));
    producer->setInteractionDistance(toReal(InteractionDistance));
    producer->setSensorViewDirection(toInt(SensorViewDirection));
    producer->setHandSegmentationMode(toInt(HandSegmentationMode));
    producer->setOneEuroFilterParameters(toReal(FingerMinCutoffFrequency), toReal(FingerSlope));
    producer->setHandBarycenterOneEuroFilterParameters(toReal(HandBarycenterMinCutoffFrequency),
                                                       toReal(HandBarycenterSlope));
    producer->setAdvancedValue(toReal(AdvancedValue));
    producer->setHistorySize(toInt(HistorySize));
    producer->setIntegrationTime(toInt(IntegrationTime));
    producer->setAmplitudeThreshold(toInt(AmplitudeThreshold));
    setHysteresisMagnitude(toReal(HysteresisMagnitude));
    producer->setHandArea(advancedSettingValue(AutomaticHandArea).toBool()
                              ? -1.0
                              : toReal(HandAreaFirstFactor) * toReal(HandAreaSecondFactor));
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
    using namespace huxSettings::Veltaptouch;
    setRequestedSensorId(huxSettingsManager::instance()->valueAsString(
        d->roleSetting(primaryControllerRequestedSensorId, secondaryControllerRequestedSensorId),
        true));
}

void QVeltapTouchDataController::saveRequestedSensorId()
{
    Q_D(QVeltapTouchDataController);
    using namespace huxSettings::Veltaptouch;
    huxSettingsManager::instance()->setValue(
        d->roleSetting(primaryControllerRequestedSensorId, secondaryControllerRequestedSensorId),
        d->requestedSensorId, true);
}

void QVeltapTouchDataController::readCalibration()
{
    Q_D(QVeltapTouchDataController);
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    static_cast<ScreenCalibration &>(d->calibration) = settingValueAs<ScreenCalibration>(
        huxSettingsManager::instance()->value(d->roleSetting(primaryControllerScreenCalibration,
                                                             secondaryControllerScreenCalibration),
                                              true));
}

void QVeltapTouchDataController::saveCalibration()
{
    Q_D(QVeltapTouchDataController);
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    const ScreenCalibration stored = d->calibration;
    huxSettingsManager::instance()->setValue(
        d->roleSetting(primaryControllerScreenCalibration, secondaryControllerScreenCalibration),
        QVariant::fromValue(stored), true);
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
