#include "huxVeltaptouchSettings.h"

#include <QDataStream>

#include <tuple>
#include <type_traits>

namespace huxSettings {
namespace Veltaptouch {

namespace {
// Layout version written in front of each stored value.
constexpr quint8 parametersLayout = 1;
constexpr quint8 calibrationLayout = 1;

// The members of each class in stored order, as a tuple of references
// (const or not, following the argument).
template<typename P, std::enable_if_t<std::is_same_v<std::decay_t<P>, Parameters>, int> = 0>
auto fields(P &p)
{
    return std::tie(p.handBarycenterMinCutoffFrequency, p.handBarycenterSlope,
                    p.fingerMinCutoffFrequency, p.fingerSlope, p.handSegmentationMode,
                    p.handAreaFirstFactor, p.handAreaSecondFactor, p.automaticHandArea,
                    p.advancedValue, p.maximumFingerDistance, p.hysteresisMagnitude, p.reserved,
                    p.sensorViewDirection, p.thresholdXMax, p.thresholdXMin, p.thresholdYMax,
                    p.thresholdYMin, p.thresholdZMax, p.thresholdZMin, p.tiltAngle,
                    p.interactionDistance);
}

template<typename C,
         std::enable_if_t<std::is_same_v<std::decay_t<C>, ScreenCalibration>, int> = 0>
auto fields(C &c)
{
    return std::tie(c.o1, c.a, c.b, c.o2, c.c, c.d);
}

template<typename Tuple, std::size_t... I>
void writeAll(QDataStream &stream, const Tuple &tuple, std::index_sequence<I...>)
{
    ((stream << std::get<I>(tuple)), ...);
}

template<typename Tuple, std::size_t... I>
void readAll(QDataStream &stream, Tuple &tuple, std::index_sequence<I...>)
{
    ((stream >> std::get<I>(tuple)), ...);
}

template<typename T>
QDataStream &writeValue(QDataStream &stream, quint8 layout, const T &value)
{
    const auto tuple = fields(value);
    stream << layout;
    writeAll(stream, tuple, std::make_index_sequence<std::tuple_size<decltype(tuple)>::value>());
    return stream;
}

template<typename T>
QDataStream &readValue(QDataStream &stream, quint8 expectedLayout, T &value)
{
    quint8 layout = 0;
    stream >> layout;
    if (layout != expectedLayout) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    // fill a separate object, so that a short or corrupt value leaves the
    // caller's untouched
    T read;
    auto tuple = fields(read);
    readAll(stream, tuple, std::make_index_sequence<std::tuple_size<decltype(tuple)>::value>());
    if (stream.status() == QDataStream::Ok)
        value = read;
    return stream;
}
} // namespace

bool Parameters::operator==(const Parameters &other) const
{
    return fields(*this) == fields(other);
}

bool ScreenCalibration::operator==(const ScreenCalibration &other) const
{
    return fields(*this) == fields(other);
}

QDataStream &operator<<(QDataStream &stream, const Parameters &parameters)
{
    return writeValue(stream, parametersLayout, parameters);
}

QDataStream &operator>>(QDataStream &stream, Parameters &parameters)
{
    return readValue(stream, parametersLayout, parameters);
}

QDataStream &operator<<(QDataStream &stream, const ScreenCalibration &calibration)
{
    return writeValue(stream, calibrationLayout, calibration);
}

QDataStream &operator>>(QDataStream &stream, ScreenCalibration &calibration)
{
    return readValue(stream, calibrationLayout, calibration);
}

void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<Parameters>("huxSettings::Veltaptouch::Parameters");
        qRegisterMetaType<ScreenCalibration>("huxSettings::Veltaptouch::ScreenCalibration");
        qRegisterMetaTypeStreamOperators<Parameters>("huxSettings::Veltaptouch::Parameters");
        qRegisterMetaTypeStreamOperators<ScreenCalibration>(
            "huxSettings::Veltaptouch::ScreenCalibration");
        QMetaType::registerEqualsComparator<Parameters>();
        QMetaType::registerEqualsComparator<ScreenCalibration>();
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace Veltaptouch
} // namespace huxSettings
