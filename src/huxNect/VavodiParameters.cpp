#include "VavodiParameters.h"

#include "huxSettingValueAs.h"
#include "huxSettings.h"
#include "huxSettingsDefaults.h"
#include "huxSettingsManager.h"
#include "huxSettingsSections.h"

#include <QMutex>
#include <functional>
#include <vector>

namespace {
// The values, copied whole under the private's lock.
struct Values
{
    InOutValues lrMenu;
    InOutValues topMenu;
    InOutValues interaction;
    InOutValues multi;
    double defaultDistance = 300.0;
    QColor interactiveColor;
    QColor defaultColor;
    double smoothing = 0.0;
    double sensitivityFactor = 0.0;
    double speedFactor = 0.0;
    double minDistFromSensor = 0.0;
    double maxDistFromSensor = 0.0;
    double motionMax = 0.0;
    double verticalAngleMax = 0.0;
    double slicingSpeedFactor = 0.0;
    double rotatingSpeedFactor = 0.0;
    double windowingSpeedFactor = 0.0;
    double panningSpeedFactor = 0.0;
    double zoomingSpeedFactor = 0.0;
    bool recording = false;
    bool handPoseRecording = false;
};

// One setting of the section and where its value goes.
struct Binding
{
    const huxSettings::Setting *setting;
    std::function<void(Values &, const QVariant &)> store;
};

template<typename T> Binding bind(const huxSettings::Setting &setting, T Values::*field)
{
    return { &setting, [field](Values &values, const QVariant &value) {
                values.*field = settingValueAs<T>(value);
            } };
}

template<typename T>
Binding bind(const huxSettings::Setting &setting, InOutValues Values::*group, T InOutValues::*field)
{
    return { &setting, [group, field](Values &values, const QVariant &value) {
                values.*group.*field = settingValueAs<T>(value);
            } };
}

// The six settings of one in/out group, in their fixed order.
void bindGroup(std::vector<Binding> &bindings, InOutValues Values::*group,
               const huxSettings::Setting &vAngleIn, const huxSettings::Setting &hAngleIn,
               const huxSettings::Setting &stretchIn, const huxSettings::Setting &vAngleOut,
               const huxSettings::Setting &hAngleOut, const huxSettings::Setting &stretchOut)
{
    bindings.push_back(bind(vAngleIn, group, &InOutValues::vAngleIn));
    bindings.push_back(bind(hAngleIn, group, &InOutValues::hAngleIn));
    bindings.push_back(bind(stretchIn, group, &InOutValues::stretchIn));
    bindings.push_back(bind(vAngleOut, group, &InOutValues::vAngleOut));
    bindings.push_back(bind(hAngleOut, group, &InOutValues::hAngleOut));
    bindings.push_back(bind(stretchOut, group, &InOutValues::stretchOut));
}

// The 38 settings in the order they are read.
const std::vector<Binding> &bindings()
{
    static const std::vector<Binding> table = [] {
        namespace T = huxSettings::Touchless;
        std::vector<Binding> b;
        bindGroup(b, &Values::lrMenu, T::lrMenuVAngleIn, T::lrMenuHAngleIn, T::lrMenuStretchIn,
                  T::lrMenuVAngleOut, T::lrMenuHAngleOut, T::lrMenuStretchOut);
        bindGroup(b, &Values::topMenu, T::topMenuVAngleIn, T::topMenuHAngleIn, T::topMenuStretchIn,
                  T::topMenuVAngleOut, T::topMenuHAngleOut, T::topMenuStretchOut);
        bindGroup(b, &Values::interaction, T::interactionVAngleIn, T::interactionHAngleIn,
                  T::interactionStretchIn, T::interactionVAngleOut, T::interactionHAngleOut,
                  T::interactionStretchOut);
        bindGroup(b, &Values::multi, T::multiVAngleIn, T::multiHAngleIn, T::multiStretchIn,
                  T::multiVAngleOut, T::multiHAngleOut, T::multiStretchOut);
        b.push_back(bind(T::skeletonSmoothing, &Values::smoothing));
        b.push_back(bind(T::skeletonSensitivity, &Values::sensitivityFactor));
        b.push_back(bind(T::skeletonSpeed, &Values::speedFactor));
        b.push_back(bind(T::skeletonMinDistance, &Values::minDistFromSensor));
        b.push_back(bind(T::skeletonMaxDistance, &Values::maxDistFromSensor));
        b.push_back(bind(T::skeletonMotion, &Values::motionMax));
        b.push_back(bind(T::skeletonVerticalAngle, &Values::verticalAngleMax));
        b.push_back(bind(T::speedFactorsSlicing, &Values::slicingSpeedFactor));
        b.push_back(bind(T::speedFactorsRotating, &Values::rotatingSpeedFactor));
        b.push_back(bind(T::speedFactorsWindowing, &Values::windowingSpeedFactor));
        b.push_back(bind(T::speedFactorsPanning, &Values::panningSpeedFactor));
        b.push_back(bind(T::speedFactorsZooming, &Values::zoomingSpeedFactor));
        b.push_back(bind(T::recording, &Values::recording));
        b.push_back(bind(T::recordHandPoses, &Values::handPoseRecording));
        return b;
    }();
    return table;
}
} // namespace

class VavodiParametersPrivate
{
public:
    Values snapshot() const
    {
        QMutexLocker locker(&mutex);
        return values;
    }

    mutable QMutex mutex;
    Values values;
};

VavodiParameters::VavodiParameters(QObject *parent)
    : QObject(parent)
    , d_ptr(new VavodiParametersPrivate)
{
    connect(huxSettingsManager::instance(), &huxSettingsManager::settingsChanged, this,
            &VavodiParameters::update);
    read();
}

VavodiParameters::VavodiParameters(const VavodiParameters &other, QObject *parent)
    : QObject(parent)
    , d_ptr(new VavodiParametersPrivate)
{
    d_ptr->values = other.d_func()->snapshot();
}

VavodiParameters::~VavodiParameters() = default;

void VavodiParameters::read()
{
    Q_D(VavodiParameters);
    {
        QMutexLocker locker(&d->mutex);
        d->values.defaultDistance = 300.0;
        d->values.interactiveColor = touchlessInteractiveColorDefault;
        d->values.defaultColor = touchlessColorDefault;
    }
    huxSettingsManager *settings = huxSettingsManager::instance();
    for (const Binding &binding : bindings())
        update(kinectSectionName, binding.setting->key(), settings->value(*binding.setting, true));
}

void VavodiParameters::update(const QString &section, const QString &key, const QVariant &value)
{
    if (section != kinectSectionName)
        return;
    Q_D(VavodiParameters);
    for (const Binding &binding : bindings()) {
        if (binding.setting->key() == key) {
            QMutexLocker locker(&d->mutex);
            binding.store(d->values, value);
            return;
        }
    }
}

InOutValues VavodiParameters::lrMenuParams() const
{
    return d_func()->snapshot().lrMenu;
}

InOutValues VavodiParameters::topMenuParams() const
{
    return d_func()->snapshot().topMenu;
}

InOutValues VavodiParameters::interactionParams() const
{
    return d_func()->snapshot().interaction;
}

InOutValues VavodiParameters::multiParams() const
{
    return d_func()->snapshot().multi;
}

double VavodiParameters::defaultDistance() const
{
    return d_func()->snapshot().defaultDistance;
}

QColor VavodiParameters::interactiveColor() const
{
    return d_func()->snapshot().interactiveColor;
}

QColor VavodiParameters::defaultColor() const
{
    return d_func()->snapshot().defaultColor;
}

double VavodiParameters::smoothing() const
{
    return d_func()->snapshot().smoothing;
}

double VavodiParameters::sensitivityFactor() const
{
    return d_func()->snapshot().sensitivityFactor;
}

double VavodiParameters::speedFactor() const
{
    return d_func()->snapshot().speedFactor;
}

double VavodiParameters::minDistFromSensor() const
{
    return d_func()->snapshot().minDistFromSensor;
}

double VavodiParameters::maxDistFromSensor() const
{
    return d_func()->snapshot().maxDistFromSensor;
}

double VavodiParameters::motionMax() const
{
    return d_func()->snapshot().motionMax;
}

double VavodiParameters::verticalAngleMax() const
{
    return d_func()->snapshot().verticalAngleMax;
}

double VavodiParameters::slicingSpeedFactor() const
{
    return d_func()->snapshot().slicingSpeedFactor;
}

double VavodiParameters::rotatingSpeedFactor() const
{
    return d_func()->snapshot().rotatingSpeedFactor;
}

double VavodiParameters::windowingSpeedFactor() const
{
    return d_func()->snapshot().windowingSpeedFactor;
}

double VavodiParameters::panningSpeedFactor() const
{
    return d_func()->snapshot().panningSpeedFactor;
}

double VavodiParameters::zoomingSpeedFactor() const
{
    return d_func()->snapshot().zoomingSpeedFactor;
}

bool VavodiParameters::recording() const
{
    return d_func()->snapshot().recording;
}

bool VavodiParameters::handPoseRecording() const
{
    return d_func()->snapshot().handPoseRecording;
}
