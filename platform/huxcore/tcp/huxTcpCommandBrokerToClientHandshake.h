#pragma once

#include "huxTcpCommand.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

/*!
 * The session broker's answer to a client handshake (command 31).
 *
 * Success form: "responseCode" 1, "host" (string, may be empty), "port",
 * "sessionUuid" (braced UUID text), "shortSessionId" (string) and
 * "streamVersion" (whole numbers), and "admissionSecret" (the client's key to
 * the session, as text, see huxAdmissionSecret; absent from brokers before
 * stream version 125).
 * Failure form: "responseCode" (a whole number other than 1) and "error"
 * (string).
 *
 * Accessors of the other form's fields return empty values (port 0, stream
 * version -1).
 */
class HUXCORE_EXPORT huxTcpCommandBrokerToClientHandshake : public huxTcpCommand
{
public:
    enum { SuccessResponseCode = 1 };

    // success form
    huxTcpCommandBrokerToClientHandshake(const QString &host, int port, const QUuid &sessionUuid,
                                         const QString &shortSessionId, int streamVersion,
                                         const QByteArray &admissionSecret = QByteArray());
    // failure form; responseCode must not be SuccessResponseCode
    huxTcpCommandBrokerToClientHandshake(int responseCode, const QString &error);
    // reads a received command; invalid unless it is a valid command 31
    explicit huxTcpCommandBrokerToClientHandshake(const huxTcpCommand &command);

    // 0 when the field is missing
    int responseCode() const;
    bool isSuccess() const { return responseCode() == SuccessResponseCode; }

    QString host() const;
    int port() const;
    QUuid sessionUuid() const;
    QString shortSessionId() const;
    int streamVersion() const;
    // The secret's bytes; empty when the reply carries none or no well-formed one.
    QByteArray admissionSecret() const;

    QString error() const;

    static bool hasValidFields(const QJsonObject &fields);
};
