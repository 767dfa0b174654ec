// telvora-broker: hosts the session broker on the broker port until SIGINT or
// SIGTERM, logging to standard error. On the signal it stops every session
// server it started and ends with 0. "--help" prints the usage; an unknown
// option, a stray argument or an unknown video encoder ends it with 1.
//
// Any peer can make the broker log, so by default it logs informational
// messages and problems only: a line per session start, end and refusal.
// "--debug" or the logging rules (QT_LOGGING_RULES) ask for debug messages.

#include "huxTerminationSignalWatcher.h"

#include "huxAbstractVideoEncoderFactory.h"
#include "huxApplication.h"
#include "huxCommandLine.h"
#include "huxTelvoraBroker.h"
#include "huxX264TestEncoder.h"

#include <QCoreApplication>
#include <QtDebug>

#include <cstdio>

namespace {

using huxCommandLine::Option;

const QString PortOption = QStringLiteral("--port");
const QString DebugOption = QStringLiteral("--debug");

// The encoders this program has, for the usage.
QString encoderTypes()
{
    huxX264TestEncoder::registerType();
    QStringList types = huxAbstractVideoEncoderFactory::instance()->creators();
    types.sort();
    return types.join(QStringLiteral(", "));
}

QList<Option> brokerOptions()
{
    namespace opt = huxCommandLine::opt;
    QList<Option> options {
        Option::switchOption(QStringLiteral("--help"), QStringLiteral("Displays this help.")),
        Option::switchOption(QStringLiteral("-h")),
        Option::valueOption(
            PortOption, QStringLiteral("port"),
            QStringLiteral("Port clients contact (default %1; 0 picks a free port).")
                .arg(huxTelvoraBroker::defaultPort())),
        Option::valueOption(
            opt::encoder(), QStringLiteral("type"),
            QStringLiteral("Video encoder every session server uses: %1 (H.264, for the "
                           "client's decoders intel and cuda). Without it, JPEG images, which "
                           "every decoder shows.")
                .arg(encoderTypes())),
        Option::switchOption(
            DebugOption,
            QStringLiteral("Log debug messages too (QT_LOGGING_RULES may also ask for them).")),
    };
    // the framework's start-up options, handed on to every session server it starts
    for (const QString &name : { opt::appName(), opt::orgName(), opt::initPath(), opt::dbPath() })
        options.append(Option::valueOption(name, QStringLiteral("value"),
                                           QStringLiteral("Handed on to every session server.")));
    return options;
}

QString helpText(const QList<Option> &options)
{
    QString text = QStringLiteral(
        "Usage: telvora-broker [options]\n"
        "Session broker of the remote application streaming system. Clients ask it for a "
        "session; it starts one session server program per session.\n\nOptions:\n");
    QList<QPair<QString, QString>> rows;
    int width = 0;
    for (const Option &option : options) {
        if (option.description.isEmpty())
            continue; // an alias
        QString names =
            option.name == QLatin1String("--help") ? QStringLiteral("-h, --help") : option.name;
        if (option.takesValue)
            names += QStringLiteral(" <%1>").arg(option.valueName);
        width = qMax(width, names.size());
        rows.append({ names, option.description });
    }
    for (const auto &row : rows)
        text += QStringLiteral("  %1  %2\n").arg(row.first.leftJustified(width), row.second);
    return text;
}

// Why the broker cannot start with this command line; empty when it can.
QString commandLineError(const huxCommandLine::Parser &commandLine, const QList<Option> &options)
{
    if (!commandLine.unknownOptions().isEmpty()) {
        return QStringLiteral("Unknown option '%1'.")
            .arg(huxCommandLine::optionName(commandLine.unknownOptions().first()));
    }
    for (const Option &option : options) {
        if (option.takesValue && commandLine.isSet(option.name)
            && commandLine.values(option.name).isEmpty())
            return QStringLiteral("Missing value after '%1'.").arg(option.name);
    }
    if (!commandLine.positionalArguments().isEmpty())
        return QStringLiteral("Unexpected argument ")
            + commandLine.positionalArguments().join(QLatin1Char(' '));
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("telvora-broker"));

    const QList<Option> options = brokerOptions();
    const huxCommandLine::Parser commandLine(QCoreApplication::arguments(), options);
    huxApplication::initializeConsoleLogging(commandLine.isSet(DebugOption));
    // --help prints the usage and ends with 0; a command line it cannot use ends with 1
    if (commandLine.isSet(QStringLiteral("--help")) || commandLine.isSet(QStringLiteral("-h"))) {
        std::fputs(helpText(options).toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const QString error = commandLineError(commandLine, options);
    if (!error.isEmpty()) {
        qCritical().noquote() << error;
        qCritical().noquote() << helpText(options);
        return 1;
    }
    const QString encoder = commandLine.value(huxCommandLine::opt::encoder());
    huxX264TestEncoder::registerType();
    const QString encoderError =
        huxAbstractVideoEncoderFactory::instance()->unknownTypeError(encoder);
    if (!encoderError.isEmpty()) {
        qCritical().noquote() << encoderError;
        return 1;
    }

    const QString portText = commandLine.isSet(PortOption)
        ? commandLine.value(PortOption)
        : QString::number(huxTelvoraBroker::defaultPort());
    bool portIsNumber = false;
    const int port = portText.toInt(&portIsNumber);
    if (!portIsNumber || port < 0 || port > 65535) {
        qCritical().noquote() << "Invalid port" << portText;
        return 2;
    }

    huxTerminationSignalWatcher terminationWatcher;
    if (!terminationWatcher.isWatching())
        return 1;

    huxTelvoraBroker broker;
    broker.setClientPort(port);
    broker.setVideoEncoder(encoder);
    if (!broker.start())
        return 1;
    qInfo() << "Broker listening on port" << broker.clientPort();

    QObject::connect(&terminationWatcher, &huxTerminationSignalWatcher::terminationRequested, &app,
                     [&](int signalNumber) {
                         qInfo() << "Signal" << signalNumber << "received, shutting down";
                         broker.forceShutdown();
                         QCoreApplication::quit();
                     });
    return app.exec();
}
