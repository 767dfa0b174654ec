// telvora-broker: hosts the session broker on the broker port until SIGINT or
// SIGTERM, logging to standard error. On the signal it stops every session
// server it started and ends with 0. "--help" prints the usage and ends with
// 0. Whatever keeps it from serving ends it with 1, said in one line: a
// command line it cannot use (an unknown option, a stray argument, a port
// that is no port, an unknown video encoder) or a start that fails (the port
// or the data folder in use).
//
// With the setting login "directory" the broker checks its clients' logins
// against the directory its settings name (huxDirectoryLoginCheck); settings
// that cannot work end it with 1, said in one line.
//
// The broker answers health checks and metrics requests over HTTP on the
// settings monitoringAddress (127.0.0.1) and monitoringPort (3480), which
// "--monitoring-port" overrides ("off": none); a monitoring endpoint that
// cannot listen ends it with 1, as the clients' port does.
//
// Any peer can make the broker log, so by default it logs informational
// messages and problems only: a line per session start, end and refusal.
// "--debug" or the logging rules (QT_LOGGING_RULES) ask for debug messages.

#include "huxDirectoryLoginCheck.h"
#include "huxTerminationSignalWatcher.h"
#include "telvora-brokerLogging.h"

#include "huxAbstractVideoEncoderFactory.h"
#include "huxApplication.h"
#include "huxBrokerMonitoring.h"
#include "huxCommandLine.h"
#include "huxLogText.h"
#include "huxLoginSettingKeys.h"
#include "huxMonitoringSettingKeys.h"
#include "huxSettingsManager.h"
#include "huxTelvoraBroker.h"
#include "huxX264TestEncoder.h"

#include <QCoreApplication>
#include <QtDebug>

#include <cstdio>
#include <memory>

namespace {

using huxCommandLine::Option;

const QString PortOption = QStringLiteral("--port");
const QString MonitoringPortOption = QStringLiteral("--monitoring-port");
constexpr int ExitServed = 0;
// the one code of every start that does not serve
constexpr int ExitNotServing = 1;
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
            QStringLiteral("Port clients contact, 0 to 65535 (default %1; 0 picks a free port).")
                .arg(huxTelvoraBroker::defaultPort())),
        Option::valueOption(
            MonitoringPortOption, QStringLiteral("port"),
            QStringLiteral("Port of the HTTP monitoring endpoint (/healthz, /metrics), 0 to 65535 "
                           "(0 picks a free port), or off; in place of the setting "
                           "monitoringPort (default %1, on the address of the setting "
                           "monitoringAddress, 127.0.0.1).")
                .arg(huxBrokerMonitoring::defaultPort())),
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
    text += QStringLiteral(
        "\nExit codes: 0 after this help, and after SIGINT or SIGTERM (the session servers "
        "are stopped first); 1 whenever the broker does not serve: a command line it cannot use "
        "(said in one line) or a start that fails (the port or the data folder in use, ...).\n");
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
    if (commandLine.isSet(PortOption)) {
        const QString portText = commandLine.value(PortOption);
        bool isNumber = false;
        const int port = portText.toInt(&isNumber, 10);
        if (!isNumber || port < 0 || port > 65535)
            return QStringLiteral("Invalid port '%1': a port is a whole number from 0 to 65535.")
                .arg(portText);
    }
    if (commandLine.isSet(MonitoringPortOption)
        && huxBrokerMonitoring::portFromText(commandLine.value(MonitoringPortOption))
            == huxBrokerMonitoring::Invalid)
        return QStringLiteral("Invalid monitoring port '%1': a whole number from 0 to 65535, or "
                              "off.")
            .arg(commandLine.value(MonitoringPortOption));
    return QString();
}

// A command line the broker cannot use: one line, which points to the usage
// rather than holding it.
int refuse(const QString &reason)
{
    qCCritical(lcTelvoraBroker).noquote()
        << reason + QStringLiteral(" (telvora-broker --help lists the options)");
    return ExitNotServing;
}

// The login check the setting login asks for; null without one. False, after
// one line saying why, when the directory's settings cannot work.
bool makeLoginCheck(std::shared_ptr<const huxLoginCheck> *check)
{
    const QString login =
        huxSettingsManager::instance()->valueAsString(huxSettings::Telvora::login, true);
    // any other value is the broker's to refuse
    if (login.trimmed().compare(QLatin1String("directory"), Qt::CaseInsensitive) != 0)
        return true;
    huxDirectoryLoginSettings settings;
    QString problem;
    if (!huxDirectoryLoginSettings::read(&settings, &problem)) {
        qCCritical(lcTelvoraBroker).noquote() << problem;
        return false;
    }
    const auto directory = std::make_shared<const huxDirectoryLoginCheck>(settings);
    qCInfo(lcTelvoraBroker).noquote() << directory->description();
    *check = directory;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("telvora-broker"));

    const QList<Option> options = brokerOptions();
    const huxCommandLine::Parser commandLine(QCoreApplication::arguments(), options);
    huxApplication::initializeConsoleLogging(commandLine.isSet(DebugOption));
    if (commandLine.isSet(QStringLiteral("--help")) || commandLine.isSet(QStringLiteral("-h"))) {
        std::fputs(helpText(options).toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? ExitServed : ExitNotServing;
    }
    const QString error = commandLineError(commandLine, options);
    if (!error.isEmpty())
        return refuse(error);
    const QString encoder = commandLine.value(huxCommandLine::opt::encoder());
    huxX264TestEncoder::registerType();
    const QString encoderError =
        huxAbstractVideoEncoderFactory::instance()->unknownTypeError(encoder);
    if (!encoderError.isEmpty())
        return refuse(encoderError);
    const int port = commandLine.isSet(PortOption) ? commandLine.value(PortOption).toInt()
                                                   : huxTelvoraBroker::defaultPort();

    huxTerminationSignalWatcher terminationWatcher;
    if (!terminationWatcher.isWatching())
        return ExitNotServing;

    std::shared_ptr<const huxLoginCheck> loginCheck;
    if (!makeLoginCheck(&loginCheck))
        return ExitNotServing;

    const QString monitoringPortText = commandLine.isSet(MonitoringPortOption)
        ? commandLine.value(MonitoringPortOption)
        : huxBrokerMonitoring::portSetting();
    const int monitoringPort = huxBrokerMonitoring::portFromText(monitoringPortText);
    if (monitoringPort == huxBrokerMonitoring::Invalid) {
        qCCritical(lcTelvoraBroker).noquote()
            << QStringLiteral("Setting %1 is %2, which is no port: it takes a whole number from 0 "
                              "to 65535, or off")
                   .arg(huxSettings::Telvora::monitoringPort.path(),
                        huxLogText::quoted(monitoringPortText));
        return ExitNotServing;
    }
    QHostAddress monitoringAddress;
    if (monitoringPort != huxBrokerMonitoring::Off) {
        monitoringAddress = huxBrokerMonitoring::addressFromSettings();
        if (monitoringAddress.isNull())
            return ExitNotServing;
    }

    huxTelvoraBroker broker;
    broker.setClientPort(port);
    broker.setVideoEncoder(encoder);
    broker.setLoginCheck(loginCheck);
    // After the broker, which it reads, and gone before it. It listens
    // first: a port it cannot have ends the broker before the broker takes
    // its session table; until the broker serves, /healthz says so.
    huxBrokerMonitoring monitoring(&broker);
    if (monitoringPort != huxBrokerMonitoring::Off
        && !monitoring.start(monitoringAddress, monitoringPort))
        return ExitNotServing;
    if (!broker.start())
        return ExitNotServing;
    qCInfo(lcTelvoraBroker) << "Broker listening on port" << broker.clientPort();

    QObject::connect(&terminationWatcher, &huxTerminationSignalWatcher::terminationRequested, &app,
                     [&](int signalNumber) {
                         qCInfo(lcTelvoraBroker)
                             << "Signal" << signalNumber << "received, shutting down";
                         broker.forceShutdown();
                         QCoreApplication::quit();
                     });
    return app.exec();
}
