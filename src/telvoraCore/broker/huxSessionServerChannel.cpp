#include "huxSessionServerChannel.h"

#include "huxAdmissionSecret.h"
#include "huxLogText.h"
#include "huxTcpJsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

const QString typeKey = QStringLiteral("type");
const QString sessionType = QStringLiteral("session");
const QString admitType = QStringLiteral("admit");
const QString clientSizeKey = QStringLiteral("clientSize");
const QString sessionUuidKey = QStringLiteral("sessionUuid");
const QString clientOptionsKey = QStringLiteral("clientOptions");
const QString admissionSecretKey = QStringLiteral("admissionSecret");
const QString idKey = QStringLiteral("id");
const QString startedByKey = QStringLiteral("startedBy");
const QString userNameKey = QStringLiteral("userName");
const char admittedMarker[] = "TELVORA_CLIENT_ADMITTED";
const QString viewersMarker = QStringLiteral("TELVORA_VIEWERS ");
// as many digits as MaxViewerCount has
constexpr int maxViewerCountDigits = 5;

// An invalid variant is an option without a value; false for values JSON
// cannot carry here (lists, maps, ...).
bool optionToJson(const QVariant &value, QJsonValue *json)
{
    if (!value.isValid())
        *json = QJsonValue(QJsonValue::Null);
    else if (value.userType() == QMetaType::Bool)
        *json = value.toBool();
    else if (huxTcpJsonValue::isNumberType(value.userType()))
        *json = value.toDouble();
    else if (value.userType() == QMetaType::QString)
        *json = value.toString();
    else
        return false;
    return true;
}

bool optionFromJson(const QJsonValue &json, QVariant *value)
{
    int whole = 0;
    switch (json.type()) {
    case QJsonValue::Null:
        *value = QVariant();
        return true;
    case QJsonValue::Bool:
        *value = json.toBool();
        return true;
    case QJsonValue::Double:
        *value = huxTcpJsonValue::toInt(json, &whole) ? QVariant(whole) : QVariant(json.toDouble());
        return true;
    case QJsonValue::String:
        *value = json.toString();
        return true;
    default:
        return false;
    }
}

// A user name field that may be absent: false when present and no text of
// at most MaxUserNameLength characters.
bool readUserName(const QJsonObject &fields, const QString &key, QString *userName)
{
    const QJsonValue value = fields.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString() || value.toString().size() > huxSessionServerChannel::MaxUserNameLength)
        return false;
    *userName = value.toString();
    return true;
}

void insertUserName(QJsonObject *fields, const QString &key, const QString &userName)
{
    if (!userName.isEmpty())
        fields->insert(key, userName);
}

bool isSideLength(int length)
{
    return length >= 1 && length <= huxSessionServerChannel::MaxSideLength;
}

// Why a session message's values cannot be used; empty when they can.
QString sessionProblem(const huxSessionServerChannel::Session &session)
{
    if (!isSideLength(session.clientSize.width()) || !isSideLength(session.clientSize.height()))
        return QStringLiteral("the client size %1x%2 is not from 1x1 to %3x%3")
            .arg(session.clientSize.width())
            .arg(session.clientSize.height())
            .arg(huxSessionServerChannel::MaxSideLength);
    if (session.sessionUuid.isNull())
        return QStringLiteral("the session UUID is missing");
    if (!huxAdmissionSecret::isWellFormed(session.admissionSecret))
        return QStringLiteral("the admission secret is missing or malformed");
    if (session.startedBy.size() > huxSessionServerChannel::MaxUserNameLength)
        return QStringLiteral("the user name is longer than %1 characters")
            .arg(huxSessionServerChannel::MaxUserNameLength);
    return QString();
}

QByteArray lineOf(const QJsonObject &message)
{
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    return line.size() <= huxSessionServerChannel::MaxLineBytes ? line : QByteArray();
}

huxSessionServerChannel::Message unusable(const QString &problem)
{
    huxSessionServerChannel::Message message;
    message.kind = huxSessionServerChannel::Kind::Unusable;
    message.problem = problem;
    return message;
}

huxSessionServerChannel::Message decodeSession(const QJsonObject &fields)
{
    huxSessionServerChannel::Message message;
    huxSessionServerChannel::Session &session = message.session;

    const QJsonArray size = fields.value(clientSizeKey).toArray();
    int width = 0;
    int height = 0;
    if (size.size() != 2 || !huxTcpJsonValue::toInt(size.at(0), &width)
        || !huxTcpJsonValue::toInt(size.at(1), &height))
        return unusable(QStringLiteral("the client size is missing or no pair of whole numbers"));
    session.clientSize = QSize(width, height);
    const QJsonValue uuid = fields.value(sessionUuidKey);
    if (uuid.isString())
        session.sessionUuid = QUuid::fromString(uuid.toString());
    session.admissionSecret =
        huxAdmissionSecret::fromText(fields.value(admissionSecretKey).toString());
    if (!readUserName(fields, startedByKey, &session.startedBy))
        return unusable(QStringLiteral("the user who started the session is no text of at most "
                                       "%1 characters")
                            .arg(huxSessionServerChannel::MaxUserNameLength));

    const QJsonValue options = fields.value(clientOptionsKey);
    if (!options.isObject())
        return unusable(QStringLiteral("the client options are missing"));
    const QJsonObject optionFields = options.toObject();
    for (auto it = optionFields.constBegin(); it != optionFields.constEnd(); ++it) {
        QVariant value;
        if (!optionFromJson(it.value(), &value))
            return unusable(QStringLiteral("the client option %1 has a value that is no text, "
                                           "number, true, false or null")
                                .arg(huxLogText::quoted(it.key())));
        session.clientOptions.insert(it.key(), value);
    }

    const QString problem = sessionProblem(session);
    if (!problem.isEmpty())
        return unusable(problem);
    message.kind = huxSessionServerChannel::Kind::Session;
    return message;
}

huxSessionServerChannel::Message decodeAdmit(const QJsonObject &fields)
{
    huxSessionServerChannel::Message message;
    int id = 0;
    if (!huxTcpJsonValue::toInt(fields.value(idKey), &id) || id < 1)
        return unusable(QStringLiteral("the admit message's id is missing or below 1"));
    message.admit.id = id;
    message.admit.admissionSecret =
        huxAdmissionSecret::fromText(fields.value(admissionSecretKey).toString());
    if (!huxAdmissionSecret::isWellFormed(message.admit.admissionSecret))
        return unusable(QStringLiteral("the admission secret is missing or malformed"));
    if (!readUserName(fields, userNameKey, &message.admit.userName))
        return unusable(QStringLiteral("the joining user's name is no text of at most %1 "
                                       "characters")
                            .arg(huxSessionServerChannel::MaxUserNameLength));
    message.kind = huxSessionServerChannel::Kind::Admit;
    return message;
}

} // namespace

QByteArray huxSessionServerChannel::encode(const Session &session)
{
    if (!sessionProblem(session).isEmpty())
        return QByteArray();
    QJsonObject options;
    for (auto it = session.clientOptions.cbegin(); it != session.clientOptions.cend(); ++it) {
        QJsonValue json;
        if (!optionToJson(it.value(), &json))
            return QByteArray();
        options.insert(it.key(), json);
    }
    QJsonObject fields {
        { typeKey, sessionType },
        { clientSizeKey, QJsonArray { session.clientSize.width(), session.clientSize.height() } },
        { sessionUuidKey, session.sessionUuid.toString(QUuid::WithBraces) },
        { clientOptionsKey, options },
        { admissionSecretKey, huxAdmissionSecret::toText(session.admissionSecret) },
    };
    insertUserName(&fields, startedByKey, session.startedBy);
    return lineOf(fields);
}

QByteArray huxSessionServerChannel::encode(const Admit &admit)
{
    if (admit.id < 1 || !huxAdmissionSecret::isWellFormed(admit.admissionSecret)
        || admit.userName.size() > MaxUserNameLength)
        return QByteArray();
    QJsonObject fields {
        { typeKey, admitType },
        { idKey, admit.id },
        { admissionSecretKey, huxAdmissionSecret::toText(admit.admissionSecret) },
    };
    insertUserName(&fields, userNameKey, admit.userName);
    return lineOf(fields);
}

huxSessionServerChannel::Message huxSessionServerChannel::decode(const QByteArray &line)
{
    if (line.size() >= MaxLineBytes)
        return unusable(QStringLiteral("the line is longer than %1 bytes").arg(MaxLineBytes - 1));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return unusable(QStringLiteral("the line is no JSON object"));
    const QJsonObject fields = document.object();
    const QJsonValue type = fields.value(typeKey);
    if (!type.isString())
        return unusable(QStringLiteral("the message has no type"));
    if (type.toString() == sessionType)
        return decodeSession(fields);
    if (type.toString() == admitType)
        return decodeAdmit(fields);
    Message message;
    message.kind = Kind::Unknown;
    message.problem = huxLogText::quoted(type.toString());
    return message;
}

QString huxSessionServerChannel::admittedLine(int admitId)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(admittedMarker)).arg(admitId);
}

QString huxSessionServerChannel::viewersLine(int count)
{
    return viewersMarker + QString::number(qBound(0, count, int(MaxViewerCount)));
}

bool huxSessionServerChannel::viewerCountFromLine(const QString &text, int *count)
{
    if (!text.startsWith(viewersMarker))
        return false;
    const QStringRef digits = text.midRef(viewersMarker.size());
    if (digits.isEmpty() || digits.size() > maxViewerCountDigits
        || (digits.size() > 1 && digits.at(0) == QLatin1Char('0')))
        return false;
    int value = 0;
    for (const QChar digit : digits) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return false;
        value = value * 10 + (digit.unicode() - '0');
    }
    if (value > MaxViewerCount)
        return false;
    *count = value;
    return true;
}

QString huxSessionServerChannel::describeForLog(const Session &session)
{
    QStringList options;
    for (auto it = session.clientOptions.cbegin(); it != session.clientOptions.cend(); ++it)
        options << huxLogText::quoted(it.key()) + QStringLiteral("=<hidden>");
    QString text = QStringLiteral("client size %1x%2, session %3, client options {%4}")
                       .arg(session.clientSize.width())
                       .arg(session.clientSize.height())
                       .arg(session.sessionUuid.toString(QUuid::WithBraces),
                            options.join(QStringLiteral(", ")));
    if (!session.startedBy.isEmpty())
        text += QStringLiteral(", started by %1").arg(huxLogText::quoted(session.startedBy));
    return text;
}
