#include "huxHoverSettings_p.h"

#include "QAbstractVeltapTouchController.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"

namespace {
using Role = huxHoverSettings::Role;

const huxSettings::Setting &forRole(Role role, const huxSettings::Setting &primary,
                                    const huxSettings::Setting &secondary)
{
    return role == QVeltapTouchDataController::Secondary ? secondary : primary;
}
} // namespace

// where each advanced setting lives: one of the Parameters members or one
// of the three int members kept beside them
struct huxHoverSettings::Location
{
    double Parameters::*realMember;
    int Parameters::*intMember;
    bool Parameters::*boolMember;
    int huxHoverSettings::*ownMember;
};

huxHoverSettings::Location huxHoverSettings::locationOf(Name name)
{
    using P = huxHoverSettings;
    const auto real = [](double Parameters::*m) {
        return Location { m, nullptr, nullptr, nullptr };
    };
    const auto integer = [](int Parameters::*m) {
        return Location { nullptr, m, nullptr, nullptr };
    };
    const auto own = [](int P::*m) {
        return Location { nullptr, nullptr, nullptr, m };
    };
    switch (name) {
    case QVeltapTouchDataController::HandBarycenterMinCutoffFrequency:
        return real(&Parameters::handBarycenterMinCutoffFrequency);
    case QVeltapTouchDataController::HandBarycenterSlope:
        return real(&Parameters::handBarycenterSlope);
    case QVeltapTouchDataController::FingerMinCutoffFrequency:
        return real(&Parameters::fingerMinCutoffFrequency);
    case QVeltapTouchDataController::FingerSlope:
        return real(&Parameters::fingerSlope);
    case QVeltapTouchDataController::HandSegmentationMode:
        return integer(&Parameters::handSegmentationMode);
    case QVeltapTouchDataController::HandAreaFirstFactor:
        return real(&Parameters::handAreaFirstFactor);
    case QVeltapTouchDataController::HandAreaSecondFactor:
        return real(&Parameters::handAreaSecondFactor);
    case QVeltapTouchDataController::AutomaticHandArea:
        return Location { nullptr, nullptr, &Parameters::automaticHandArea, nullptr };
    case QVeltapTouchDataController::AdvancedValue:
        return real(&Parameters::advancedValue);
    case QVeltapTouchDataController::MaximumFingerDistance:
        return real(&Parameters::maximumFingerDistance);
    case QVeltapTouchDataController::HysteresisMagnitude:
        return real(&Parameters::hysteresisMagnitude);
    case QVeltapTouchDataController::SensorViewDirection:
        return integer(&Parameters::sensorViewDirection);
    case QVeltapTouchDataController::ThresholdXMax:
        return real(&Parameters::thresholdXMax);
    case QVeltapTouchDataController::ThresholdXMin:
        return real(&Parameters::thresholdXMin);
    case QVeltapTouchDataController::ThresholdYMax:
        return real(&Parameters::thresholdYMax);
    case QVeltapTouchDataController::ThresholdYMin:
        return real(&Parameters::thresholdYMin);
    case QVeltapTouchDataController::ThresholdZMax:
        return real(&Parameters::thresholdZMax);
    case QVeltapTouchDataController::ThresholdZMin:
        return real(&Parameters::thresholdZMin);
    case QVeltapTouchDataController::TiltAngle:
        return real(&Parameters::tiltAngle);
    case QVeltapTouchDataController::InteractionDistance:
        return real(&Parameters::interactionDistance);
    case QVeltapTouchDataController::HistorySize:
        return own(&P::m_historySize);
    case QVeltapTouchDataController::IntegrationTime:
        return own(&P::m_integrationTime);
    case QVeltapTouchDataController::AmplitudeThreshold:
        return own(&P::m_amplitudeThreshold);
    }
    return Location { nullptr, nullptr, nullptr, nullptr };
}

QVariant huxHoverSettings::value(Name name) const
{
    const Location setting = locationOf(name);
    if (setting.realMember)
        return m_parameters.*setting.realMember;
    if (setting.intMember)
        return m_parameters.*setting.intMember;
    if (setting.boolMember)
        return m_parameters.*setting.boolMember;
    if (setting.ownMember)
        return this->*setting.ownMember;
    return QVariant();
}

void huxHoverSettings::setValue(Name name, const QVariant &value)
{
    const Location setting = locationOf(name);
    if (setting.realMember)
        m_parameters.*setting.realMember = value.toReal();
    else if (setting.intMember)
        m_parameters.*setting.intMember = value.toInt();
    else if (setting.boolMember)
        m_parameters.*setting.boolMember = value.toBool();
    else if (setting.ownMember)
        this->*setting.ownMember = value.toInt();
}

void huxHoverSettings::read(Role role)
{
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    huxSettingsManager *store = huxSettingsManager::instance();
    m_parameters = settingValueAs<Parameters>(store->value(
        forRole(role, primaryControllerScreenValues, secondaryControllerScreenValues), true));
    m_historySize =
        store->valueAsInt(forRole(role, primaryHistorySize, secondaryHistorySize), true);
    m_integrationTime =
        store->valueAsInt(forRole(role, primaryIntegrationTime, secondaryIntegrationTime), true);
    m_amplitudeThreshold = store->valueAsInt(
        forRole(role, primaryAmplitudeThreshold, secondaryAmplitudeThreshold), true);
}

bool huxHoverSettings::save(Role role) const
{
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    huxSettingsManager *store = huxSettingsManager::instance();
    bool saved = store->setValue(
        forRole(role, primaryControllerScreenValues, secondaryControllerScreenValues),
        QVariant::fromValue(m_parameters), true);
    saved = store->setValue(forRole(role, primaryHistorySize, secondaryHistorySize), m_historySize,
                            true)
        && saved;
    saved = store->setValue(forRole(role, primaryIntegrationTime, secondaryIntegrationTime),
                            m_integrationTime, true)
        && saved;
    saved = store->setValue(forRole(role, primaryAmplitudeThreshold, secondaryAmplitudeThreshold),
                            m_amplitudeThreshold, true)
        && saved;
    return saved;
}

QString huxHoverSettings::readRequestedSensorId(Role role)
{
    using namespace huxSettings::Veltaptouch;
    return huxSettingsManager::instance()->valueAsString(
        forRole(role, primaryControllerRequestedSensorId, secondaryControllerRequestedSensorId),
        true);
}

bool huxHoverSettings::saveRequestedSensorId(Role role, const QString &id)
{
    using namespace huxSettings::Veltaptouch;
    return huxSettingsManager::instance()->setValue(
        forRole(role, primaryControllerRequestedSensorId, secondaryControllerRequestedSensorId), id,
        true);
}

huxHoverSettings::ScreenCalibration huxHoverSettings::readCalibration(Role role)
{
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    return settingValueAs<ScreenCalibration>(huxSettingsManager::instance()->value(
        forRole(role, primaryControllerScreenCalibration, secondaryControllerScreenCalibration),
        true));
}

bool huxHoverSettings::saveCalibration(Role role, const ScreenCalibration &calibration)
{
    using namespace huxSettings::Veltaptouch;
    registerMetaTypes();
    return huxSettingsManager::instance()->setValue(
        forRole(role, primaryControllerScreenCalibration, secondaryControllerScreenCalibration),
        QVariant::fromValue(calibration), true);
}

void huxHoverSettings::applyTo(QAbstractVeltapTouchController *producer) const
{
    using C = QVeltapTouchDataController;
    const auto toInt = [this](Name name) {
        return value(name).toInt();
    };
    const auto toReal = [this](Name name) {
        return value(name).toReal();
    };
    producer->setThresholds(toInt(C::ThresholdXMin), toInt(C::ThresholdXMax),
                            toInt(C::ThresholdYMin), toInt(C::ThresholdYMax),
                            toInt(C::ThresholdZMin), toInt(C::ThresholdZMax));
    producer->setTiltAngle(toReal(C::TiltAngle));
    producer->setInteractionDistance(toReal(C::InteractionDistance));
    producer->setSensorViewDirection(toInt(C::SensorViewDirection));
    producer->setHandSegmentationMode(toInt(C::HandSegmentationMode));
    producer->setOneEuroFilterParameters(toReal(C::FingerMinCutoffFrequency),
                                         toReal(C::FingerSlope));
    producer->setHandBarycenterOneEuroFilterParameters(toReal(C::HandBarycenterMinCutoffFrequency),
                                                       toReal(C::HandBarycenterSlope));
    producer->setAdvancedValue(toReal(C::AdvancedValue));
    producer->setHistorySize(toInt(C::HistorySize));
    producer->setIntegrationTime(toInt(C::IntegrationTime));
    producer->setAmplitudeThreshold(toInt(C::AmplitudeThreshold));
    producer->setHandArea(value(C::AutomaticHandArea).toBool()
                              ? -1.0
                              : toReal(C::HandAreaFirstFactor) * toReal(C::HandAreaSecondFactor));
}
