#include "huxTcpCommandClientToBrokerHandshake.h"

#include "huxTcpJsonValue.h"
#include "huxcoreLogging.h"

#include <QJsonArray>

namespace {

const QString clientIdentifierKey = QStringLiteral("clientIdentifier");
const QString clientSizeKey = QStringLiteral("clientSize");
const QString optionsKey = QStringLiteral("options");
const QString userNameKey = QStringLiteral("userName");
const QString passwordKey = QStringLiteral("password");

// false when the value has no JSON form
bool optionToJson(const QVariant &value, QJsonValue *json)
{
    if (value.isNull())
        *json = QJsonValue(QJsonValue::Null);
    else if (value.userType() == QMetaType::Bool)
        *json = value.toBool();
    else if (huxTcpJsonValue::isNumberType(value.userType()))
        *json = value.toDouble();
    else if (value.canConvert<QString>())
        *json = value.toString();
    else
        return false;
    return true;
}

QVariant optionFromJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        int whole;
        if (huxTcpJsonValue::toInt(json, &whole))
            return whole;
        return json.toDouble();
    }
    case QJsonValue::String:
        return json.toString();
    default:
        return QVariant();
    }
}

bool isOptionValue(const QJsonValue &json)
{
    return json.isNull() || json.isBool() || json.isDouble() || json.isString();
}

} // namespace

huxTcpCommandClientToBrokerHandshake::huxTcpCommandClientToBrokerHandshake(
    const QString &clientIdentifier, const QSize &clientSize,
    const QMap<QString, QVariant> &options)
    : huxTcpCommand(ClientToBrokerHandshake, QJsonObject())
{
    m_fields.insert(clientIdentifierKey, clientIdentifier);
    m_fields.insert(clientSizeKey, QJsonArray { clientSize.width(), clientSize.height() });

    QJsonObject jsonOptions;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        QJsonValue json;
        if (!optionToJson(it.value(), &json)) {
            // without its options the command is invalid and is never sent
            qCWarning(lcHuxCore) << "Option" << it.key() << "has a value of type"
                                 << it.value().typeName() << "that cannot be sent";
            return;
        }
        jsonOptions.insert(it.key(), json);
    }
    m_fields.insert(optionsKey, jsonOptions);
}

huxTcpCommandClientToBrokerHandshake::huxTcpCommandClientToBrokerHandshake(
    const huxTcpCommand &command)
    : huxTcpCommand(command)
{ }

QString huxTcpCommandClientToBrokerHandshake::clientIdentifier() const
{
    return m_fields.value(clientIdentifierKey).toString();
}

QSize huxTcpCommandClientToBrokerHandshake::clientSize() const
{
    const QJsonArray size = m_fields.value(clientSizeKey).toArray();
    if (size.size() != 2)
        return QSize();
    return QSize(huxTcpJsonValue::intOr(size.at(0), -1), huxTcpJsonValue::intOr(size.at(1), -1));
}

QMap<QString, QVariant> huxTcpCommandClientToBrokerHandshake::options() const
{
    QMap<QString, QVariant> result;
    const QJsonObject jsonOptions = m_fields.value(optionsKey).toObject();
    for (auto it = jsonOptions.constBegin(); it != jsonOptions.constEnd(); ++it) {
        if (isOptionValue(it.value()))
            result.insert(it.key(), optionFromJson(it.value()));
    }
    return result;
}

void huxTcpCommandClientToBrokerHandshake::setLogin(const QString &userName,
                                                    const QString &password)
{
    m_fields.insert(userNameKey, userName);
    m_fields.insert(passwordKey, password);
}

bool huxTcpCommandClientToBrokerHandshake::hasLogin() const
{
    return m_fields.contains(userNameKey);
}

QString huxTcpCommandClientToBrokerHandshake::userName() const
{
    return m_fields.value(userNameKey).toString();
}

QString huxTcpCommandClientToBrokerHandshake::password() const
{
    return m_fields.value(passwordKey).toString();
}

bool huxTcpCommandClientToBrokerHandshake::hasValidFields(const QJsonObject &fields)
{
    if (!fields.value(clientIdentifierKey).isString())
        return false;
    // a login, when there is one, is a pair of texts
    for (const QString &key : { userNameKey, passwordKey }) {
        if (fields.contains(key) && !fields.value(key).isString())
            return false;
    }
    if (fields.contains(userNameKey) != fields.contains(passwordKey))
        return false;

    const QJsonValue size = fields.value(clientSizeKey);
    if (!size.isArray())
        return false;
    const QJsonArray sizeArray = size.toArray();
    if (sizeArray.size() != 2 || !huxTcpJsonValue::isInt(sizeArray.at(0))
        || !huxTcpJsonValue::isInt(sizeArray.at(1)))
        return false;

    const QJsonValue options = fields.value(optionsKey);
    if (!options.isObject())
        return false;
    const QJsonObject optionsObject = options.toObject();
    for (auto it = optionsObject.constBegin(); it != optionsObject.constEnd(); ++it) {
        if (!isOptionValue(it.value()))
            return false;
    }
    return true;
}
