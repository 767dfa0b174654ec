#pragma once

// Whole numbers and option values in the JSON of the suite's commands and
// messages (the broker's handshake, a session server's channel).

#include <QJsonValue>
#include <QMetaType>

#include <cmath>
#include <limits>

namespace huxTcpJsonValue {

// True for the QMetaType numbers of the integer and floating-point types, the
// ones a JSON number carries.
inline bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// True when the value is a JSON number holding a whole number in int range;
// stores it in *result.
inline bool toInt(const QJsonValue &value, int *result)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return false;
    *result = int(number);
    return true;
}

inline bool isInt(const QJsonValue &value)
{
    int ignored;
    return toInt(value, &ignored);
}

inline int intOr(const QJsonValue &value, int fallback)
{
    int result;
    return toInt(value, &result) ? result : fallback;
}

} // namespace huxTcpJsonValue
