// telvora-server-desktop: the demo session server. Shows a demo workstation
// window and serves it to the remote clients its broker sends, on the port
// and address the broker gives it.
//
// Started by a broker, it reads the session's values (the client size, the
// session UUID, the client options and the first client's admission secret)
// from standard input, the broker's private channel, before anything else,
// and later an admit message for each client that joins; nothing a client
// sent is on its command line; with a broker that asks for logins, the
// user who started the session and each joining client's user come with
// them, and the first client's window names each joining user. Started by
// hand, "--size" and
// "--admission-file" give the size and the secrets of the clients it admits.
//
// Prints the ready marker on standard output once it listens,
// "TELVORA_CLIENT_ADMITTED <id>" once it has taken the secret of admit
// message <id>, and "TELVORA_VIEWERS <n>" whenever a viewer joins or leaves
// (n: the clients in the session besides the one that started it). Exit
// codes: 0 when the session ends (the inactivity quit, the last client
// gone, no client in time), 1 for a bad command line (an
// unknown video encoder, an admission file it refuses too), 3 when it cannot
// listen on the port, 4 when no display is reachable for its window, 5 when
// the session's values from the broker are refused (none came within 5 s,
// or they cannot be used); each said in one line. "--help" prints the usage
// and ends with 0.
//
// It logs to standard error, which the broker keeps as the session's log:
// informational messages and problems, each line with its time; "--debug"
// (which the broker hands on from its own) or QT_LOGGING_RULES add the debug
// messages, the figures of every ping among them.

#include "huxBrokerChannelInput.h"
#include "huxDemoWindowSnapshot.h"
#include "huxDemoWorkstationWindow.h"
#include "huxSessionServerArguments.h"
#include "huxTlsIdentity.h"
#include "huxWindowTextureFeeder.h"
#include "huxX264TestEncoder.h"

#include "huxAbstractVideoEncoderFactory.h"
#include "huxAdmissionSecret.h"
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

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int ExitCannotListen = 3;
constexpr int ExitBadCommandLine = 1;
constexpr int ExitNoDisplay = 4;
constexpr int ExitSessionValuesRefused = 5;
// how long a server started by a broker waits for the session's values
constexpr int SessionMessageWaitMs = 5000;
// how long an X display reached over TCP gets to answer
constexpr int DisplayCheckTimeoutMs = 2000;
// After an inactivity quit the clients get up to 30 s to take their quit
// packets; they leave then, and the last one leaving ends the program.
constexpr int QuitGraceMs = 35000;

// A line for the broker, which reads the server's output.
void tellBroker(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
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
    // What the server prints goes to its broker, which may be gone (killed,
    // crashed): a write then fails instead of ending the session, whose
    // viewers stream on.
    std::signal(SIGPIPE, SIG_IGN);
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
    huxTlsIdentity tlsIdentity;
    if (!arguments.isPlain()) {
        QString problem;
        tlsIdentity = huxTlsIdentity::fromFiles(arguments.tlsCertificate(), arguments.tlsKey(),
                                                &problem);
        if (tlsIdentity.isNull()) {
            qCritical().noquote() << problem;
            return ExitBadCommandLine;
        }
    }
    // The session's values, and the secrets of the clients it lets in.
    QSize windowSize = arguments.size();
    QUuid sessionUuid;
    QList<QByteArray> admissionSecrets;
    QString startedBy; // the first client's user, when the broker asks for logins
    huxBrokerChannelInput brokerChannel(STDIN_FILENO);
    if (arguments.isStartedByBroker()) {
        huxSessionServerChannel::Session session;
        QString problem;
        if (!brokerChannel.readSessionMessage(SessionMessageWaitMs, &session, &problem)) {
            qCritical().noquote() << "The session's values are refused:" << problem;
            return ExitSessionValuesRefused;
        }
        windowSize = session.clientSize;
        sessionUuid = session.sessionUuid;
        admissionSecrets << session.admissionSecret;
        startedBy = session.startedBy;
        qInfo().noquote() << "Session values:" << huxSessionServerChannel::describeForLog(session);
    } else {
        QString problem;
        admissionSecrets = huxAdmissionSecret::readFile(arguments.admissionFile(), &problem);
        if (admissionSecrets.isEmpty()) {
            qCritical().noquote() << problem;
            return ExitBadCommandLine;
        }
    }

    // without a display the window system would abort the program with a
    // message over several lines; Qt sees no argument but the program's name
    const QString noDisplay =
        huxDisplayCheck::startRefusal(commandLine.mid(0, 1), DisplayCheckTimeoutMs);
    if (!noDisplay.isEmpty()) {
        qCritical().noquote() << noDisplay;
        return ExitNoDisplay;
    }

    // started by a broker without XDG_RUNTIME_DIR (a service), Qt would warn of it
    huxApplication::provideRuntimeDirectory();
    // the video workers' contexts share the window's texture
    huxSharedGlTexture::enableSharedContexts();
    // Qt parses no argument of this program's (-platform, -display, -plugin,
    // -style, ... cannot reach it): its platform comes from the environment.
    int qtArgc = 1;
    char *qtArgv[] = { argv[0], nullptr };
    QApplication app(qtArgc, qtArgv);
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
    window.resize(windowSize);
    if (!sessionUuid.isNull())
        window.setWindowTitle(window.windowTitle() + QLatin1String(" - ")
                              + sessionUuid.toString(QUuid::WithoutBraces));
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
    server.setMaxClientSize(windowSize);
    for (const QByteArray &secret : qAsConst(admissionSecrets))
        server.admitClient(secret, startedBy);
    server.setVideoEncoderType(arguments.videoEncoder());
    server.setTlsIdentity(tlsIdentity);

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

    // the broker keeps the session's number of viewers
    QObject::connect(&server, &huxRemoteWindowServer::viewerCountChanged, &app, [](int viewers) {
        tellBroker(huxSessionServerChannel::viewersLine(viewers).toLatin1());
    });

    if (!server.listen(arguments.listenAddress(), arguments.port())) {
        qCritical().noquote() << "Cannot listen on port" << arguments.port() << "of"
                              << arguments.listenAddress().toString() << ':'
                              << server.errorString();
        return ExitCannotListen;
    }
    tellBroker(huxTelvoraBroker::TELVORA_SERVER_IS_READY());

    // Clients that join later: the broker says so, and learns when the
    // server has taken their secret.
    if (arguments.isStartedByBroker()) {
        QObject::connect(&brokerChannel, &huxBrokerChannelInput::admitRequested, &server,
                         [&server](int admitId, const QByteArray &secret, const QString &userName) {
                             if (server.admitClient(secret, userName))
                                 tellBroker(
                                     huxSessionServerChannel::admittedLine(admitId).toLatin1());
                             else
                                 qWarning() << "Admit message" << admitId << "was not taken";
                         });
        brokerChannel.start();
    }
    return app.exec();
}
