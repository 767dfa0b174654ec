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
#include "huxCommandLine.h"
#include "huxTelvoraBroker.h"
#include "huxX264TestEncoder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QtDebug>

namespace {

// The framework's start-up options: the broker hands them on to every
// session server it starts.
QList<QCommandLineOption> handedOnOptions()
{
    namespace opt = huxCommandLine::opt;
    const QString description = QStringLiteral("Handed on to every session server.");
    QList<QCommandLineOption> options;
    for (const QString &name : { opt::appName(), opt::orgName(), opt::initPath(), opt::dbPath() })
        options.append(QCommandLineOption(name.mid(2), description, QStringLiteral("value")));
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("telvora-broker"));
    qSetMessagePattern(
        QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-debug}D%{endif}%{if-info}I%{endif}"
                       "%{if-warning}W%{endif}%{if-critical}C%{endif}%{if-fatal}F%{endif} "
                       "%{category}: %{message}"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Session broker of the remote application streaming system. Clients ask it "
                       "for a session; it starts one session server program per session."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Port clients contact (default %1; 0 picks a free port).")
            .arg(huxTelvoraBroker::defaultPort()),
        QStringLiteral("port"), QString::number(huxTelvoraBroker::defaultPort()));
    parser.addOption(portOption);
    const QCommandLineOption encoderOption(
        huxCommandLine::opt::encoder().mid(2),
        QStringLiteral("Video encoder type every session server uses (default: JPEG images)."),
        QStringLiteral("type"));
    parser.addOption(encoderOption);
    const QCommandLineOption debugOption(
        QStringLiteral("debug"),
        QStringLiteral("Log debug messages too (QT_LOGGING_RULES may also ask for them)."));
    parser.addOption(debugOption);
    parser.addOptions(handedOnOptions());
    // --help prints the usage and ends with 0; an unknown option ends with 1
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        qCritical().noquote() << "Unexpected argument"
                              << parser.positionalArguments().join(QLatin1Char(' '));
        qCritical().noquote() << parser.helpText();
        return 1;
    }
    huxX264TestEncoder::registerType();
    const QString encoderError =
        huxAbstractVideoEncoderFactory::instance()->unknownTypeError(parser.value(encoderOption));
    if (!encoderError.isEmpty()) {
        qCritical().noquote() << encoderError;
        return 1;
    }
    // rules from QT_LOGGING_RULES take precedence over these
    if (!parser.isSet(debugOption))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    bool portIsNumber = false;
    const int port = parser.value(portOption).toInt(&portIsNumber);
    if (!portIsNumber || port < 0 || port > 65535) {
        qCritical().noquote() << "Invalid port" << parser.value(portOption);
        return 2;
    }

    huxTerminationSignalWatcher terminationWatcher;
    if (!terminationWatcher.isWatching())
        return 1;

    huxTelvoraBroker broker;
    broker.setClientPort(port);
    broker.setVideoEncoder(parser.value(encoderOption));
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
