#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcore API. It may change without notice.
//

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace huxTcpJsonValue {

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
