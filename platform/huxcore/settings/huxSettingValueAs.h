#pragma once

#include <QVariant>

/*!
 * A stored setting value as T: the value itself when it already has type T,
 * else what QVariant::convert() makes of it, else T's default. \a converted
 * (when given) tells whether the value was a T or converted to one, so a
 * caller can tell a stored default from a value of another type.
 *
 * A value of a registered user type (a calibration, a parameter set) read
 * back from an INI file comes as that type only when it was written as it;
 * anything else stored under its key gives the default and false.
 */
template<typename T> T settingValueAs(QVariant value, bool *converted = nullptr)
{
    const int type = qMetaTypeId<T>();
    const bool ok = value.userType() == type || (value.isValid() && value.convert(type));
    if (converted)
        *converted = ok;
    return ok ? value.value<T>() : T();
}
