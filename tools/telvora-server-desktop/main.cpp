// telvora-server-desktop: the demo session server. Shows a demo workstation
// window and serves it to remote clients on the port the broker gives it.
//
// Prints the ready marker on standard output once it listens. Exit codes: 0
// when the session ends (the inactivity quit, the last client gone, no client
// in time), 1 for a bad command line (an unknown video encoder too), 3 when
// it cannot listen on the port, 4 when no display is reachable for its
// window (said in one line). "--help" prints the usage and ends with 0.
//
// It logs to standard error, which the broker keeps as the session's log:
// informational messages and problems, each line with its time; "--debug"
// (which the broker hands on from its own) or QT_LOGGING_RULES add the debug
// messages, the figures of every ping among them.

#include "huxDemoWindowSnapshot.h"
#include "huxDemoWorkstationWindow.h"
#include "huxSessionServerArguments.h"
#include "huxWindowTextureFeeder.h"
#include "huxX264TestEncoder.h"

#include "huxAbstractVideoEncoderFactory.h"
#include "huxApplication.h"
#include "huxDisplayCheck.h"
#include "huxRemoteWindowServer.h"
#include "huxSharedGlTexture.h"
#include "huxTelvoraBroker.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QtDebug>

#include <cstdio>

namespace {

constexpr int ExitCannotListen = 3;
constexpr int ExitBadCommandLine = 1;
constexpr int ExitNoDisplay = 4;
// how long an X display reached over TCP gets to answer
constexpr int DisplayCheckTimeoutMs = 2000;
// After an inactivity quit the clients get up to 30 s to take their quit
// packets; they leave then, and the last one leaving ends the program.
constexpr int QuitGraceMs = 35000;

void announceReady()
{
    std::fputs(huxTelvoraBroker::TELVORA_SERVER_IS_READY(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    // read before the application object, which needs a display
    const QStringList commandLine = argumentsOf(argc, argv);
    const huxSessionServerArguments arguments(commandLine);
    // the broker keeps what the server writes, a session's log
    huxApplication::initializeConsoleLogging(arguments.isDebug());
    if (arguments.isHelpRequested()) {
        std::fputs(qPrintable(huxSessionServerArguments::usage() + QLatin1Char('\n')), stdout);
        return 0;
    }
    if (!arguments.isValid()) {
        qCritical().noquote() << arguments.errorString();
        qCritical().noquote() << huxSessionServerArguments::usage();
        return ExitBadCommandLine;
    }
    // without a display the window system would abort the program with a
    // message over several lines
    const QString noDisplay = huxDisplayCheck::startRefusal(commandLine, DisplayCheckTimeoutMs);
    if (!noDisplay.isEmpty()) {
        qCritical().noquote() << noDisplay;
        return ExitNoDisplay;
    }

    // started by a broker without XDG_RUNTIME_DIR (a service), Qt would warn of it
    huxApplication::provideRuntimeDirectory();
    // the video workers' contexts share the window's texture
    huxSharedGlTexture::enableSharedContexts();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("telvora-server-desktop"));

    // "--encoder x264TestEncoder" streams H.264 for the clients' hardware decoders
    huxX264TestEncoder::registerType();
    const QString encoderError =
        huxAbstractVideoEncoderFactory::instance()->unknownTypeError(arguments.videoEncoder());
    if (!encoderError.isEmpty()) {
        qCritical().noquote() << encoderError;
        return ExitBadCommandLine;
    }

    huxDemoWorkstationWindow window;
    window.resize(arguments.size());
    if (!arguments.sessionUid().isNull())
        window.setWindowTitle(window.windowTitle() + QLatin1String(" - ")
                              + arguments.sessionUid().toString(QUuid::WithoutBraces));
    window.show();
    // a window that never stands still, for measuring a busy session (TELVORA_DEMO_ANIMATE)
    QTimer animation;
    if (qEnvironmentVariableIsSet("TELVORA_DEMO_ANIMATE")) {
        QObject::connect(&animation, &QTimer::timeout, &window, [&window] {
            if (auto *status = window.findChild<QLabel *>(QStringLiteral("status")))
                status->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        });
        animation.start(20);
    }
    // pictures of the window for whoever compares it with a client's (TELVORA_DEMO_SNAPSHOT)
    huxDemoWindowSnapshot snapshot(&window);

    // The window is rendered into the texture the video workers grab; without
    // OpenGL it is served to input streams only.
    huxSharedGlTexture texture;
    huxWindowTextureFeeder feeder(&window, &texture);
    const bool feeding = feeder.start();
    if (!feeding)
        qWarning() << "No OpenGL for the window's texture: serving input only";

    huxRemoteWindowServer server;
    server.setWidget(&window, feeding ? &texture : nullptr);
    server.setMaxClientSize(arguments.size());
    server.setVideoEncoderType(arguments.videoEncoder());

    // Once the session ends, a client that comes until the program has gone
    // finds its connections closed at once: it must not wait for pictures.
    QObject::connect(&server, &huxRemoteWindowServer::clientDidNotConnect, &app, [&server] {
        qInfo() << "No client came; ending the session";
        server.closeNewConnections();
        QCoreApplication::exit(0);
    });
    QObject::connect(&server, &huxRemoteWindowServer::clientsDisconnected, &app, [&server] {
        qInfo() << "The last client left; ending the session";
        server.closeNewConnections();
        QCoreApplication::exit(0);
    });
    QObject::connect(&server, &huxRemoteWindowServer::quitReasonRequested, &app,
                     [&server](int reason) {
                         qInfo() << "Session ends, quit reason" << reason;
                         server.closeNewConnections();
                         QTimer::singleShot(QuitGraceMs, qApp, [] { QCoreApplication::exit(0); });
                     });
    QObject::connect(&server, &huxRemoteWindowServer::studyOpenRequested, &app,
                     [](const QString &studyUid) {
                         // a study UID identifies a patient's examination: log only a
                         // fingerprint, enough to tell that the request arrived intact
                         const QByteArray fingerprint =
                             QCryptographicHash::hash(studyUid.toUtf8(), QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(12);
                         qInfo().noquote() << "Client asks for a study, fingerprint" << fingerprint;
                     });

    if (!server.listen(QHostAddress::Any, arguments.port())) {
        qCritical().noquote() << "Cannot listen on port" << arguments.port() << ':'
                              << server.errorString();
        return ExitCannotListen;
    }
    announceReady();
    return app.exec();
}
