#pragma once

#include "huxTcpCommand.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QVariant>

/*!
 * The handshake a streaming client sends to the session broker (command 30).
 *
 * Fields: "clientIdentifier" (string), "clientSize" ([width, height], whole
 * numbers) and "options" (an object whose values are strings, numbers,
 * booleans or null); for a broker that asks for a login, "userName" and
 * "password" (strings), fields of their own and never options, so that they
 * cannot reach a session server with the options. Without a login they are
 * absent.
 *
 * Option values travel as their JSON counterparts: a null QVariant as null,
 * bool as a boolean, numbers as numbers (a whole number in int range reads
 * back as int, any other number as double), strings as strings. A value of
 * any other type that converts to a string travels as that string; one that
 * does not makes the command invalid.
 */
class HUXCORE_EXPORT huxTcpCommandClientToBrokerHandshake : public huxTcpCommand
{
public:
    huxTcpCommandClientToBrokerHandshake(const QString &clientIdentifier, const QSize &clientSize,
                                         const QMap<QString, QVariant> &options);
    // reads a received command; invalid unless it is a valid command 30
    explicit huxTcpCommandClientToBrokerHandshake(const huxTcpCommand &command);

    QString clientIdentifier() const;
    QSize clientSize() const;
    QMap<QString, QVariant> options() const;

    //! The login a client gives a broker that asks for one.
    void setLogin(const QString &userName, const QString &password);
    //! Whether the command carries a user name (the password may be empty).
    bool hasLogin() const;
    //! Empty when the command carries none.
    QString userName() const;
    QString password() const;

    static bool hasValidFields(const QJsonObject &fields);
};
