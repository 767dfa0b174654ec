#pragma once

#include <QString>

/*!
 * The usage text of the client program, shown for "--help" and its aliases.
 */
class huxTelvoraClientUsage
{
public:
    static QString title();
    static QString text();
    //! Whether the arguments after the program ask for the usage text.
    static bool isRequested(const QStringList &arguments);

private:
    huxTelvoraClientUsage() = delete;
};
