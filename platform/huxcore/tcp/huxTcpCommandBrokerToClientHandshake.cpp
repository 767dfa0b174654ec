#include "huxTcpCommandBrokerToClientHandshake.h"

#include "huxTcpJsonValue.h"

namespace {

const QString responseCodeKey = QStringLiteral("responseCode");
const QString hostKey = QStringLiteral("host");
const QString portKey = QStringLiteral("port");
const QString sessionUuidKey = QStringLiteral("sessionUuid");
const QString shortSessionIdKey = QStringLiteral("shortSessionId");
const QString streamVersionKey = QStringLiteral("streamVersion");
const QString errorKey = QStringLiteral("error");
const QString admissionSecretKey = QStringLiteral("admissionSecret");
// The bytes of a secret written as 64 hexadecimal digits; empty for any other text.
QByteArray secretFromText(const QString &text)
{
    constexpr int secretSize = 32;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // fromHex() skips what is no digit: only a text that reads back the same is one
    if (bytes.size() != secretSize || bytes.toHex() != text.toLower().toLatin1())
        return QByteArray();
    return bytes;
}

QJsonObject successFields(const QString &host, int port, const QUuid &sessionUuid,
                          const QString &shortSessionId, int streamVersion,
                          const QByteArray &admissionSecret)
{
    QJsonObject fields { { responseCodeKey,
                           huxTcpCommandBrokerToClientHandshake::SuccessResponseCode },
                         { hostKey, host },
                         { portKey, port },
                         { sessionUuidKey, sessionUuid.toString() },
                         { shortSessionIdKey, shortSessionId },
                         { streamVersionKey, streamVersion } };
    if (!admissionSecret.isEmpty())
        fields.insert(admissionSecretKey, QString::fromLatin1(admissionSecret.toHex()));
    return fields;
}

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
    int streamVersion, const QByteArray &admissionSecret)
    : huxTcpCommand(BrokerToClientHandshake,
                    successFields(host, port, sessionUuid, shortSessionId, streamVersion,
                                  admissionSecret))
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

QByteArray huxTcpCommandBrokerToClientHandshake::admissionSecret() const
{
    return secretFromText(m_fields.value(admissionSecretKey).toString());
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
        && huxTcpJsonValue::isInt(fields.value(streamVersionKey))
        && (!fields.contains(admissionSecretKey) || fields.value(admissionSecretKey).isString());
}
