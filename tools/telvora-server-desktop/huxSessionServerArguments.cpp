#include "huxSessionServerArguments.h"

#include "huxCommandLine.h"

#include <QRegularExpression>

namespace {

// The value after the last occurrence of the option; null when absent.
QString valueOf(const QStringList &arguments, const QString &option)
{
    const int index = arguments.lastIndexOf(option);
    if (index < 0 || index + 1 >= arguments.size())
        return QString();
    return arguments.at(index + 1);
}

QSize sizeFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QSize();
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

// The first word that stands where an option name belongs ("--key value"
// pairs and the framework's switches); null when there is none.
QString strayArgument(const QStringList &arguments)
{
    namespace opt = huxCommandLine::opt;
    const QStringList switches { opt::debug(), opt::noAppCheck(), opt::quietAppCheck() };
    for (int index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (!argument.startsWith(QLatin1String("--")))
            return argument;
        if (!switches.contains(argument))
            ++index; // its value
    }
    return QString();
}

} // namespace

huxSessionServerArguments::huxSessionServerArguments(const QStringList &arguments)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        m_isHelpRequested = true;
        return;
    }
    const huxCommandLine::Parser framework(arguments);
    m_videoEncoder = framework.value(huxCommandLine::opt::encoder());
    m_isDebug = framework.isSet(huxCommandLine::opt::debug());
    m_sessionUid = QUuid::fromString(valueOf(arguments, QStringLiteral("--sessionUid")));

    const QString sizeText = valueOf(arguments, QStringLiteral("--size"));
    m_size = sizeFromText(sizeText);
    if (m_size.isEmpty()) {
        m_errorString = QStringLiteral("Missing or bad --size \"%1\"").arg(sizeText);
        return;
    }

    const QString portText = valueOf(arguments, QStringLiteral("--port"));
    bool isNumber = false;
    const uint port = portText.toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        m_errorString = QStringLiteral("Missing or bad --port \"%1\"").arg(portText);
        return;
    }
    m_port = quint16(port);

    const QString stray = strayArgument(arguments);
    if (!stray.isNull())
        m_errorString = QStringLiteral("Unexpected argument \"%1\"").arg(stray);
}

QString huxSessionServerArguments::usage()
{
    return QStringLiteral("usage: telvora-server-desktop --size WxH --port N [--sessionUid UUID] "
                          "[--encoder TYPE] [--debug] [--key value ...] | --help");
}
