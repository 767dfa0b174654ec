#include "huxSessionServerCommandLine.h"

#include "huxCommandLine.h"
#include "huxLogText.h"
#include "telvoraCoreLogging.h"

#include <QRegularExpression>

namespace {

const QString roomIdKey = QStringLiteral("roomId");
const QString maskedValue = QStringLiteral("<hidden>");

// Names the broker sets itself, without their leading "--".
QStringList reservedOptionNames()
{
    namespace opt = huxCommandLine::opt;
    QStringList names { QStringLiteral("size"), QStringLiteral("port"),
                        QStringLiteral("sessionUid") };
    for (const QString &option :
         { opt::roomId(), opt::noAppCheck(), opt::quietAppCheck(), opt::appName(), opt::orgName(),
           opt::initPath(), opt::dbPath(), opt::debug(), opt::encoder() })
        names << option.mid(2);
    return names;
}

} // namespace

huxSessionServerCommandLine::huxSessionServerCommandLine(const QSize &clientSize, int port,
                                                         const QUuid &sessionUuid)
    : m_clientSize(clientSize)
    , m_port(port)
    , m_sessionUuid(sessionUuid)
{ }

void huxSessionServerCommandLine::setBrokerArguments(const QStringList &arguments)
{
    m_brokerArguments = arguments;
}

void huxSessionServerCommandLine::setServerDebug(bool enable)
{
    m_serverDebug = enable;
}

void huxSessionServerCommandLine::setVideoEncoder(const QString &encoder)
{
    m_videoEncoder = encoder;
}

void huxSessionServerCommandLine::setClientOptions(const QMap<QString, QVariant> &options)
{
    m_clientOptions.clear();
    QStringList badKeys;
    QStringList optionLikeValues;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (!isPassableOptionKey(it.key()))
            badKeys << it.key();
        // a value that reads as an option ("--db-path=...") would override the broker's own
        else if (!isPassableOptionValue(it.value()))
            optionLikeValues << it.key();
        else
            m_clientOptions.insert(it.key(), it.value());
    }
    // one line each, however many a client sends
    if (!badKeys.isEmpty())
        qCWarning(lcTelvoraCore).noquote() << "Dropping client options" << namesForLog(badKeys)
                                           << "from the session server's command line";
    if (!optionLikeValues.isEmpty())
        qCWarning(lcTelvoraCore).noquote()
            << "Dropping client options" << namesForLog(optionLikeValues)
            << "whose values look like command-line options";
}

QString huxSessionServerCommandLine::namesForLog(const QStringList &keys)
{
    QString names = huxLogText::quoted(keys.mid(0, LoggedOptionNames));
    if (keys.size() > LoggedOptionNames)
        names += QStringLiteral(" and %1 more").arg(keys.size() - LoggedOptionNames);
    return names;
}

bool huxSessionServerCommandLine::isPassableOptionKey(const QString &key)
{
    static const QRegularExpression plainIdentifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]*$"));
    static const QStringList reserved = reservedOptionNames();
    return plainIdentifier.match(key).hasMatch() && !reserved.contains(key);
}

bool huxSessionServerCommandLine::isPassableOptionValue(const QVariant &value)
{
    return !value.isValid() || !value.toString().startsWith(QLatin1Char('-'));
}

QStringList huxSessionServerCommandLine::arguments() const
{
    return fixedArguments() + clientOptionArguments(false);
}

QStringList huxSessionServerCommandLine::argumentsForLog() const
{
    return fixedArguments() + clientOptionArguments(true);
}

QStringList huxSessionServerCommandLine::fixedArguments() const
{
    namespace opt = huxCommandLine::opt;
    QStringList arguments {
        QStringLiteral("--size"),
        QStringLiteral("%1x%2").arg(m_clientSize.width()).arg(m_clientSize.height()),
        QStringLiteral("--port"),
        QString::number(m_port),
        QStringLiteral("--sessionUid"),
        m_sessionUuid.toString(QUuid::WithBraces),
        opt::roomId(),
        m_clientOptions.value(roomIdKey).toString(),
        opt::noAppCheck(),
        opt::quietAppCheck(),
    };

    const huxCommandLine::Parser brokerCommandLine(m_brokerArguments);
    for (const QString &option :
         { opt::appName(), opt::orgName(), opt::initPath(), opt::dbPath() }) {
        const QString value = brokerCommandLine.value(option);
        if (!value.isNull())
            arguments << option << value;
    }
    if (m_serverDebug)
        arguments << opt::debug();
    if (!m_videoEncoder.isEmpty())
        arguments << opt::encoder() << m_videoEncoder;
    return arguments;
}

QStringList huxSessionServerCommandLine::clientOptionArguments(bool masked) const
{
    QStringList arguments;
    for (auto it = m_clientOptions.cbegin(); it != m_clientOptions.cend(); ++it) {
        arguments << QStringLiteral("--") + it.key();
        // a null option (an invalid variant) is a switch; an empty text is a value
        if (it.value().isValid())
            arguments << (masked ? maskedValue : it.value().toString());
    }
    return arguments;
}
