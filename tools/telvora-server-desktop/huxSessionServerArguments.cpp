#include "huxSessionServerArguments.h"

#include "huxCommandLine.h"
#include "huxLogText.h"

#include <QRegularExpression>

namespace {

QSize sizeFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QSize();
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

QList<huxCommandLine::Option> serverOptions()
{
    using huxCommandLine::Option;
    return { Option::switchOption(QStringLiteral("--help")),
             Option::switchOption(QStringLiteral("-h")),
             Option::valueOption(QStringLiteral("--size"), QStringLiteral("WxH")),
             Option::valueOption(QStringLiteral("--port"), QStringLiteral("N")),
             Option::valueOption(QStringLiteral("--sessionUid"), QStringLiteral("UUID")) };
}

} // namespace

huxSessionServerArguments::huxSessionServerArguments(const QStringList &arguments)
{
    // the client's options arrive as "--key value" pairs the reader does not know
    const huxCommandLine::Parser commandLine(arguments, serverOptions());
    if (commandLine.isSet(QStringLiteral("--help")) || commandLine.isSet(QStringLiteral("-h"))) {
        m_isHelpRequested = true;
        return;
    }
    m_videoEncoder = commandLine.value(huxCommandLine::opt::encoder());
    m_isDebug = commandLine.isSet(huxCommandLine::opt::debug());
    m_sessionUid = QUuid::fromString(commandLine.value(QStringLiteral("--sessionUid")));

    const QString sizeText = commandLine.value(QStringLiteral("--size"));
    m_size = sizeFromText(sizeText);
    if (m_size.isEmpty()) {
        m_errorString =
            QStringLiteral("Missing or bad --size %1").arg(huxLogText::quoted(sizeText));
        return;
    }

    const QString portText = commandLine.value(QStringLiteral("--port"));
    bool isNumber = false;
    const uint port = portText.toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        m_errorString =
            QStringLiteral("Missing or bad --port %1").arg(huxLogText::quoted(portText));
        return;
    }
    m_port = quint16(port);

    const QStringList strays = commandLine.positionalArguments();
    if (!strays.isEmpty())
        // the client's option values are among the arguments: escaped for the log
        m_errorString =
            QStringLiteral("Unexpected argument %1").arg(huxLogText::quoted(strays.first()));
}

QString huxSessionServerArguments::usage()
{
    return QStringLiteral("usage: telvora-server-desktop --size WxH --port N [--sessionUid UUID] "
                          "[--encoder TYPE] [--debug] [--key value ...] | --help");
}
