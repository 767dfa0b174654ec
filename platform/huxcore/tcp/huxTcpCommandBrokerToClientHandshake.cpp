#include "huxTcpCommandBrokerToClientHandshake.h"

#include "huxTcpJsonValue_p.h"

namespace {

const QString responseCodeKey = QStringLiteral("responseCode");
const QString hostKey = QStringLiteral("host");
const QString portKey = QStringLiteral("port");
const QString sessionUuidKey = QStringLiteral("sessionUuid");
const QString shortSessionIdKey = QStringLiteral("shortSessionId");
const QString streamVersionKey = QStringLiteral("streamVersion");
const QString errorKey = QStringLiteral("error");

bool isUuidText(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    return !QUuid::fromString(text).isNull() || text == QUuid().toString();
}

} // namespace

huxTcpCommandBrokerToClientHandshake::huxTcpCommandBrokerToClientHandshake(
    const QString &host, int port, const QUuid &sessionUuid, const QString &shortSessionId,
    int streamVersion)
    : huxTcpCommand(BrokerToClientHandshake,
                    QJsonObject { { responseCodeKey, SuccessResponseCode },
                                  { hostKey, host },
                                  { portKey, port },
                                  { sessionUuidKey, sessionUuid.toString() },
                                  { shortSessionIdKey, shortSessionId },
                                  { streamVersionKey, streamVersion } })
{ }

huxTcpCommandBrokerToClientHandshake::huxTcpCommandBrokerToClientHandshake(int responseCode,
                                                                           const QString &error)
    : huxTcpCommand(BrokerToClientHandshake,
                    QJsonObject { { responseCodeKey, responseCode }, { errorKey, error } })
{ }

huxTcpCommandBrokerToClientHandshake::huxTcpCommandBrokerToClientHandshake(
    const huxTcpCommand &command)
    : huxTcpCommand(command)
{ }

int huxTcpCommandBrokerToClientHandshake::responseCode() const
{
    return huxTcpJsonValue::intOr(m_fields.value(responseCodeKey), 0);
}

QString huxTcpCommandBrokerToClientHandshake::host() const
{
    return m_fields.value(hostKey).toString();
}

int huxTcpCommandBrokerToClientHandshake::port() const
{
    return huxTcpJsonValue::intOr(m_fields.value(portKey), 0);
}

QUuid huxTcpCommandBrokerToClientHandshake::sessionUuid() const
{
    return QUuid::fromString(m_fields.value(sessionUuidKey).toString());
}

QString huxTcpCommandBrokerToClientHandshake::shortSessionId() const
{
    return m_fields.value(shortSessionIdKey).toString();
}

int huxTcpCommandBrokerToClientHandshake::streamVersion() const
{
    return huxTcpJsonValue::intOr(m_fields.value(streamVersionKey), -1);
}

QString huxTcpCommandBrokerToClientHandshake::error() const
{
    return m_fields.value(errorKey).toString();
}

bool huxTcpCommandBrokerToClientHandshake::hasValidFields(const QJsonObject &fields)
{
    int responseCode;
    if (!huxTcpJsonValue::toInt(fields.value(responseCodeKey), &responseCode))
        return false;
    if (responseCode != SuccessResponseCode)
        return fields.value(errorKey).isString();
    return fields.value(hostKey).isString() && huxTcpJsonValue::isInt(fields.value(portKey))
        && isUuidText(fields.value(sessionUuidKey)) && fields.value(shortSessionIdKey).isString()
        && huxTcpJsonValue::isInt(fields.value(streamVersionKey));
}
