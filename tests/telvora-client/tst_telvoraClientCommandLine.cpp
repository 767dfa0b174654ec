// The telvora-client program's start-up, run as a program under Xvfb: the
// usage text, the single-instance guard (per display, with a second Xvfb of
// the test's own), the OpenGL check, the Direct3D stand-in, the update check
// against a real HTTP server (python3's http.server), the crash report, the
// connect dialog at the keyboard and the settings a start leaves behind.

#include "clientProgramRun.h"
#include "fileModes.h"
#include "huxFileSystemHelper.h"
#include "huxTestProgram.h"
#include "servedWindowPicture.h"
#include "silentTcpServer.h"
#include "testPorts.h"
#include "tlsTestSupport.h"
#include "x11TestTools.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/stat.h>

using namespace testSupport;

namespace {

constexpr int StartMs = clientProgramStepMs;
const QRegularExpression EventLoopEntered(QStringLiteral("Entering main event loop"));
// "2026-12-15 02:48:52.227 C telvora.client: ...", the suite's line
const QRegularExpression
    TimedLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [DIWCF] \\S+: "));

// The usage text as the program's documentation gives it.
QString expectedUsage()
{
    return QStringLiteral(
        "Usage:\n"
        "telvora-client [--no-broker] [--admission-file file] [--hostname hostname] [--port "
        "portnum] [--plain | --ca-certificate file | --pin-fingerprint sha256] [--user name] "
        "[--password-file file] [--device "
        "{desktop, tablet}] [--decoder {intel, cuda, image}] [--accel {sw, hw, auto}] "
        "[--directx] [--size wxh] [--dpi dpi] [--screen-size wxh] [--fps "
        "framesPerSecond]\n"
        " [--fixed-fps]\n"
        " [--bandwidth kbitPerSecond]\n"
        " [--fixed-bandwidth]\n"
        " [--no-app-check]\n"
        " [--patient-id <patient id>]\n"
        " [--study-uid <study uid>]\n"
        " [--series-uid <series uid>]\n"
        " [--display-list <display list>]\n"
        " [--redirect-annotations-to-file <file>]\n"
        " [--room-id <room id>]\n"
        " [--fullscreen]\n"
        " [--join <sessionId>]\n"
        " [--query <url>]\n"
        " [--no-dialog]\n"
        " [--no-update-check]\n"
        " [--help]\n"
        "\n"
        "Where:\n"
        "--no-broker allows the broker to be by-passed and connection is made to a "
        "pre-existing session.\n"
        "--admission-file: with --no-broker, a file that only its owner may read, holding the "
        "secret the session server admits (64 hexadecimal digits on a line; the first one is "
        "used). A broker hands the client its secret itself.\n"
        "--plain: the unencrypted protocol, for a broker set to speak it (its setting "
        "plainProtocol); else the client speaks TLS and checks the server's certificate.\n"
        "--ca-certificate: the site's CA certificate (PEM); the server's certificate must be "
        "issued by it for the name the client connects to.\n"
        "--pin-fingerprint: the SHA-256 fingerprint the server's certificate must have (as the "
        "broker logs it at start), for scripts; no question is asked. Without either, the client "
        "asks the user the first time it meets a server and remembers the answer; without the "
        "connect dialog (--no-dialog, --query) it asks nothing and refuses that server, naming "
        "its fingerprint.\n"
        "--user: the user name to log in to a broker that asks for a login; the connect dialog "
        "shows it, and without it the name last used.\n"
        "--password-file: a file that only its owner may read, holding that user's password "
        "on its first line (no link, no pipe); without it the password is typed into the "
        "connect dialog. It is never stored.\n"
        "--hostname: hostname defaults to localhost (the broker host of the settings).\n"
        "--port: portnum defaults to 2534 when --no-broker is used, otherwise to the "
        "broker port of the settings, 2562 unless set otherwise.\n"
        "--device: the kind of session server asked for, desktop (the default) or "
        "tablet.\n"
        "--decoder: decoder defaults to intel; image decodes JPEG pictures, without a "
        "hardware decoder.\n"
        "--accel: accel stands for \"acceleration\" and defaults to auto (sw: software, "
        "hw: hardware, auto: chosen by decoder)\n"
        "--directx uses directX for the rendering rather than OpenGL. The default is "
        "OpenGL.\n"
        "--size: the size of the session window in pixels; defaults to 0.7 of the screen "
        "size.\n"
        "--dpi: the screen resolution the session server is told; defaults to the "
        "screen's.\n"
        "--screen-size: the screen size in pixels the session server is told; defaults "
        "to the screen's.\n"
        "--fps: fps defaults to a dynamic value based on network and client performance, "
        "starting at 30.\n"
        "--fixed-fps disables the dynamic fps adjustment.\n"
        "--bandwidth: the average bit rate of the video in kbit/s (kilobits per second); "
        "defaults to a dynamic value, starting at 20000.\n"
        "--fixed-bandwidth disables the dynamic bandwidth adjustment.\n"
        "--no-app-check lets the program run beside another instance of it.\n"
        "--patient-id, --study-uid, --series-uid, --display-list and "
        "--redirect-annotations-to-file are handed on to the session server.\n"
        "--room-id: the room the session is for, handed on to the session server; "
        "defaults to this computer's name.\n"
        "--fullscreen shows the session in full screen.\n"
        "--join: joins the running session of that id (the 8-digit number its window "
        "title shows) instead of starting a new one.\n"
        "--query: connects at once; the URL's query items brokerHost and brokerPort "
        "choose the broker, the others are handed on to the session server.\n"
        "--no-dialog automatically starts connection without allowing the settings to be "
        "changed. Connection settings are taken from the command line only.\n"
        "--no-update-check skips the update check at startup.\n"
        "--help (or -h, -help, /?) prints this text.\n"
        "\n"
        "An unknown option, a value the program cannot use (a size, rate, resolution or port "
        "out of its range, a missing value), or a word where no value belongs, is refused "
        "before any window opens: the program names what it takes and ends with 1. So does a "
        "start without a display.\n");
}

// The fingerprint the tests' stand-ins for a broker are trusted by: the
// client goes to them at once, as to a broker whose certificate it knows,
// and never asks whether to trust one.
const QString BrokerFingerprint = QStringLiteral("5E:").repeated(32).chopped(1);

//! The client against the broker on loopback at port, without the update check.
bool startAgainstBroker(clientProgramRun &client, quint16 port,
                        const QStringList &options = QStringList())
{
    return client.start(QStringList { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("--port"), QString::number(port),
                                      QStringLiteral("--pin-fingerprint"), BrokerFingerprint }
                        + options + QStringList { QStringLiteral("--no-update-check") });
}

//! The title of the box that says the broker on loopback at port could not be reached.
QString brokerFailureTitle(quint16 port)
{
    return QStringLiteral("^Connection to Broker 127\\.0\\.0\\.1:%1 failed$").arg(port);
}

//! python3's web server on loopback, serving a folder.
class webServer
{
public:
    bool start(const QString &folder)
    {
        // another program may take the free port first: then try another one
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = unusedPort();
            m_program = std::make_unique<huxTestProgram>();
            if (!m_program->start(QStringLiteral("python3"),
                                  { QStringLiteral("-u"), QStringLiteral("-m"),
                                    QStringLiteral("http.server"), QStringLiteral("--bind"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                    folder, QString::number(m_port) }))
                return false;
            // serving once it says so
            if (m_program->waitForLine(QRegularExpression(QStringLiteral("Serving HTTP")), 60000)
                    .hasMatch())
                return true;
            qWarning().noquote() << "python3's web server did not start:" << m_program->output();
        }
        return false;
    }
    quint16 port() const { return m_port; }
    QString log() { return m_program ? m_program->output() : QString(); }

private:
    std::unique_ptr<huxTestProgram> m_program;
    quint16 m_port = 0;
};

} // namespace

class tst_telvoraClientCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void helpPrintsTheUsage_data();
    void helpPrintsTheUsage();
    void helpWhileAnotherInstanceRuns();
    void refusalWhileAnotherInstanceRuns();
    void oneInstancePerDisplay();
    void startsQuietly();
    void noOpenGlEndsWithOne();
    void badCommandLineEndsWithOne_data();
    void badCommandLineEndsWithOne();
    void directxNeedsNoOpenGl();
    void updateCheck_data();
    void updateCheck();
    void crashReportOnFatalSignal();
    void noCrashReportWhenTerminated();
    void refusedBrokerEndsAtOnce();
    void refusedBrokerOffersTheDialogAgain();
    void noDisplay_data();
    void noDisplay();
    void startsWithoutRuntimeFolder();
    void heldReturnMakesOneAttempt();
    void returnAfterAMouseConnectTriesAgain();
    void noDialogLeavesTheSettingsAlone_data();
    void noDialogLeavesTheSettingsAlone();
    void failureBoxOutlastsAHeldKey();
    void filesAreTheUsersAlone_data();
    void filesAreTheUsersAlone();
    void handedOverArgumentsHideThePatient();
};

void tst_telvoraClientCommandLine::helpPrintsTheUsage_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("option");

    const QString xvfb = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    QTest::newRow("display") << QStringLiteral("xcb") << xvfb << QStringLiteral("--help");
    // offscreen, a box would wait for a click nobody can give
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << xvfb << QStringLiteral("-h");
    // without a display the window system cannot even start
    QTest::newRow("no display") << QStringLiteral("xcb") << QString() << QStringLiteral("/?");
}

void tst_telvoraClientCommandLine::helpPrintsTheUsage()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, option);

    clientProgramHome home;
    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("QT_QPA_PLATFORM"), platform);
    client.setEnvironmentVariable(QStringLiteral("DISPLAY"), display);
    QVERIFY(client.start({ option }));
    QCOMPARE(client.waitForExit(StartMs), 0);
    QCOMPARE(client.standardOutput(), expectedUsage());
}

// The usage goes to whoever asked for it, also while another client runs,
// which is told nothing.
void tst_telvoraClientCommandLine::helpWhileAnotherInstanceRuns()
{
    clientProgramHome home;
    clientProgramRun first(home);
    QVERIFY(first.start({ QStringLiteral("--no-update-check") }));
    QVERIFY(first.waitForLine(EventLoopEntered, StartMs).hasMatch());

    clientProgramRun second(home);
    QVERIFY(second.start({ QStringLiteral("-h") }));
    QCOMPARE(second.waitForExit(StartMs), 0);
    QCOMPARE(second.standardOutput(), expectedUsage());

    // a command line handed over after it reaches the first in its turn
    clientProgramRun third(home);
    QVERIFY(third.start({ QStringLiteral("--no-update-check") }));
    QCOMPARE(third.waitForExit(StartMs), 0);
    QVERIFY(first
                .waitForLine(QRegularExpression(
                                 QStringLiteral("Arguments received:.*\"--no-update-check\"")),
                             10000)
                .hasMatch());
    QVERIFY2(!first.standardError().contains(QLatin1String("\"-h\"")),
             qPrintable(first.standardError()));
    // the hand-over is told in the suite's line, with its time
    const QStringList lines = third.standardError().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines)
        QVERIFY2(line.contains(TimedLine), qPrintable(line));
}

void tst_telvoraClientCommandLine::refusalWhileAnotherInstanceRuns()
{
    clientProgramHome home;
    clientProgramRun first(home);
    QVERIFY(first.start({ QStringLiteral("--no-update-check") }));
    QVERIFY(first.waitForLine(EventLoopEntered, StartMs).hasMatch());

    // refused by the second, not handed to the first
    clientProgramRun second(home);
    QVERIFY(second.start({ QStringLiteral("--decoder"), QStringLiteral("nonsense") }));
    QCOMPARE(second.waitForExit(StartMs), 1);
    const QStringList refusals = second.standardError()
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .filter(QStringLiteral("Unknown value \"nonsense\""));
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.first().contains(TimedLine), qPrintable(refusals.first()));
    // a command line handed over after it reaches the first in its turn
    clientProgramRun third(home);
    QVERIFY(third.start({ QStringLiteral("--fullscreen") }));
    QCOMPARE(third.waitForExit(StartMs), 0);
    QVERIFY(
        first
            .waitForLine(
                QRegularExpression(QStringLiteral("Arguments received:.*\"--fullscreen\"")), 10000)
            .hasMatch());
    QVERIFY2(!first.standardError().contains(QLatin1String("nonsense")),
             qPrintable(first.standardError()));
}

// All of a user's desktops share the runtime folder where the clients meet:
// a client started on another display opens its own window there, and only
// one started on the same display hands its command line over.
void tst_telvoraClientCommandLine::oneInstancePerDisplay()
{
    xvfbServer otherDisplay;
    QVERIFY(otherDisplay.start());
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    QVERIFY(!display.isEmpty());
    QVERIFY(otherDisplay.display() != display);

    clientProgramHome home;
    clientProgramRun first(home);
    QVERIFY(first.start({ QStringLiteral("--no-update-check") }));
    QVERIFY(first.waitForLine(EventLoopEntered, StartMs).hasMatch());

    // the same user's client on the other display: a window of its own there
    clientProgramRun onOtherDisplay(home);
    onOtherDisplay.setEnvironmentVariable(QStringLiteral("DISPLAY"), otherDisplay.display());
    QVERIFY(onOtherDisplay.start({ QStringLiteral("--no-update-check") }));
    QVERIFY2(onOtherDisplay.waitForLine(EventLoopEntered, StartMs).hasMatch(),
             qPrintable(onOtherDisplay.standardError()));
    QVERIFY2(otherDisplay.waitForWindowOf(onOtherDisplay.processId(), StartMs),
             qPrintable(onOtherDisplay.standardError()));
    QVERIFY(onOtherDisplay.isRunning());

    // a screen of the first display is that display: its client takes the command line
    clientProgramRun sameDisplay(home);
    sameDisplay.setEnvironmentVariable(QStringLiteral("DISPLAY"), display + QStringLiteral(".0"));
    QVERIFY(sameDisplay.start({ QStringLiteral("--fullscreen") }));
    QCOMPARE(sameDisplay.waitForExit(StartMs), 0);
    QVERIFY(
        first
            .waitForLine(
                QRegularExpression(QStringLiteral("Arguments received:.*\"--fullscreen\"")), 10000)
            .hasMatch());
    QVERIFY2(!onOtherDisplay.standardError().contains(QLatin1String("Arguments received")),
             qPrintable(onOtherDisplay.standardError()));

    // and one more on the other display goes to the client there, also
    // when Qt's own option names it
    clientProgramRun secondOnOther(home);
    QVERIFY(secondOnOther.start({ QStringLiteral("-display"), otherDisplay.display(),
                                  QStringLiteral("--no-update-check") }));
    QCOMPARE(secondOnOther.waitForExit(StartMs), 0);
    QVERIFY(onOtherDisplay
                .waitForLine(QRegularExpression(
                                 QStringLiteral("Arguments received:.*\"--no-update-check\"")),
                             10000)
                .hasMatch());
}

void tst_telvoraClientCommandLine::startsQuietly()
{
    clientProgramHome home;
    clientProgramRun client(home);
    // a locale for which there is no translation, which is no fault
    client.setEnvironmentVariable(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    // no hardware runtimes: their plug-ins cannot load, which matters only to
    // a session that asks for them
    client.setEnvironmentVariable(QStringLiteral("LD_LIBRARY_PATH"), QString());
    QVERIFY(client.start({ QStringLiteral("--no-update-check"), QStringLiteral("--decoder"),
                           QStringLiteral("image") }));
    QVERIFY(client.waitForLine(EventLoopEntered, StartMs).hasMatch());
    const QRegularExpression problem(QStringLiteral("^\\S+ \\S+ [WC] "),
                                     QRegularExpression::MultilineOption);
    QVERIFY2(!client.standardError().contains(problem), qPrintable(client.standardError()));
    QVERIFY2(!client.standardError().contains(QLatin1String("not loaded")),
             qPrintable(client.standardError()));
}

void tst_telvoraClientCommandLine::noOpenGlEndsWithOne()
{
    clientProgramHome home;
    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    QVERIFY(client.start({ QStringLiteral("--no-update-check") }));
    const qulonglong box = waitForWindow(QStringLiteral("^Invalid OpenGL Capabilities$"), StartMs);
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY(pressKey(box, QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 1);
    QVERIFY(!client.standardError().contains(EventLoopEntered));
}

void tst_telvoraClientCommandLine::badCommandLineEndsWithOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("refusal");

    // the whole table of refusals is in tst_telvoraClientOptions
    const QString xvfb = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const QString badDecoder = QStringLiteral(
        "Unknown value \"nonsense\" for --decoder: the values are intel, cuda, image.");
    QTest::newRow("unknown decoder")
        << QStringList { "--decoder", "nonsense" } << xvfb << badDecoder;
    QTest::newRow("unknown decoder, no display")
        << QStringList { "--decoder", "nonsense" } << QString() << badDecoder;
    QTest::newRow("unknown option") << QStringList { "--no-such-option" } << xvfb
                                    << "Unknown option \"--no-such-option\": the options are ";
    QTest::newRow("bad port") << QStringList { "--port", "-1" } << xvfb
                              << "The port \"-1\" given with --port is not a port";
    // values it cannot use are refused alike, never replaced by a default
    const QString cannotUse = QStringLiteral("The value \"%1\" for %2 cannot be used");
    QTest::newRow("size a word") << QStringList { "--size", "big" } << xvfb
                                 << cannotUse.arg("big", "--size");
    QTest::newRow("size a word, no display")
        << QStringList { "--size", "big" } << QString() << cannotUse.arg("big", "--size");
    QTest::newRow("size zero") << QStringList { "--size", "0x0" } << xvfb
                               << cannotUse.arg("0x0", "--size");
    QTest::newRow("size too large") << QStringList { "--size", "99999x99999" } << xvfb
                                    << cannotUse.arg("99999x99999", "--size");
    QTest::newRow("fps a word") << QStringList { "--fps", "abc" } << xvfb
                                << cannotUse.arg("abc", "--fps");
    QTest::newRow("fps zero, no display")
        << QStringList { "--fps", "0" } << QString() << cannotUse.arg("0", "--fps");
    QTest::newRow("dpi a word") << QStringList { "--dpi", "abc" } << xvfb
                                << cannotUse.arg("abc", "--dpi");
    QTest::newRow("screen size a word")
        << QStringList { "--screen-size", "foo" } << xvfb << cannotUse.arg("foo", "--screen-size");
    QTest::newRow("bandwidth negative")
        << QStringList { "--bandwidth", "-5" } << xvfb << cannotUse.arg("-5", "--bandwidth");
    QTest::newRow("port 0") << QStringList { "--port", "0" } << xvfb
                            << "The port \"0\" given with --port is not a port";
    // every occurrence of an option counts, not only the one the program takes
    QTest::newRow("port repeated, the second no port")
        << QStringList { "--port", "51562", "--port", "70000" } << xvfb
        << "The port \"70000\" given with --port is not a port";
    QTest::newRow("empty hostname")
        << QStringList { "--hostname", "" } << xvfb
        << "--hostname needs the name or address of the broker's host, as in --hostname "
           "broker.example.org; \"\" names none.";
    // a trust that cannot be had is refused before anything connects
    QTest::newRow("pinned fingerprint too short")
        << QStringList { "--pin-fingerprint", "AB:CD:EF" } << xvfb
        << "--pin-fingerprint \"AB:CD:EF\" is no SHA-256 fingerprint";
    QTest::newRow("pinned fingerprint too short, no display")
        << QStringList { "--pin-fingerprint", "AB:CD:EF" } << QString()
        << "--pin-fingerprint \"AB:CD:EF\" is no SHA-256 fingerprint";
    // a key where the certificate belongs
    QTest::newRow("CA file without a certificate")
        << QStringList { "--ca-certificate", tlsTest::serverKeyPath() } << xvfb
        << QStringLiteral("--ca-certificate \"%1\" is no readable file of certificates in PEM.")
               .arg(tlsTest::serverKeyPath());
    QTest::newRow("plain with a pinned fingerprint")
        << QStringList { "--plain", "--pin-fingerprint", BrokerFingerprint } << xvfb
        << "--plain checks no certificate: it does not go with --pin-fingerprint or "
           "--ca-certificate.";
    QTest::newRow("plain with a CA certificate")
        << QStringList { "--plain", "--ca-certificate", tlsTest::serverCertificatePath() } << xvfb
        << "--plain checks no certificate: it does not go with --pin-fingerprint or "
           "--ca-certificate.";
}

void tst_telvoraClientCommandLine::badCommandLineEndsWithOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, refusal);

    // one line, and no box that would wait for a click
    clientProgramHome home;
    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("DISPLAY"), display);
    QVERIFY(client.start(QStringList { QStringLiteral("--no-update-check") } + arguments));
    QCOMPARE(client.waitForExit(StartMs), 1);
    const QStringList lines =
        client.standardError().split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(refusal);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QRegularExpression(QStringLiteral(" C telvora\\.client: "))),
             qPrintable(lines.first()));
    QVERIFY(!client.standardError().contains(EventLoopEntered));
}

void tst_telvoraClientCommandLine::directxNeedsNoOpenGl()
{
    clientProgramHome home;
    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    QVERIFY(client.start({ QStringLiteral("--directx"), QStringLiteral("--no-update-check") }));
    QVERIFY2(client.waitForLine(EventLoopEntered, StartMs).hasMatch(),
             qPrintable(client.standardError()));
    // the Direct3D view draws from memory: no OpenGL check, no OpenGL strings
    QVERIFY(!client.standardError().contains(QStringLiteral("Vendor: ")));
}

void tst_telvoraClientCommandLine::updateCheck_data()
{
    QTest::addColumn<QString>("offered"); // empty: the server has no answer file
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<QString>("expectedLine");

    QTest::newRow("newer version") << QStringLiteral("99.1.0.0") << true
                                   << QStringLiteral("Update available: version 99.1.0.0 at "
                                                     "https://updates.example/telvora-99.msi");
    QTest::newRow("same version") << QStringLiteral("1.0.0.0") << true
                                  << QStringLiteral("No update: the server offers \"1.0.0.0\"");
    QTest::newRow("no answer file")
        << QString() << true << QStringLiteral("No answer from the update server");
    QTest::newRow("no server") << QString() << false
                               << QStringLiteral("No answer from the update server");
}

void tst_telvoraClientCommandLine::updateCheck()
{
    QFETCH(QString, offered);
    QFETCH(bool, serverRuns);
    QFETCH(QString, expectedLine);

    QTemporaryDir site;
    QVERIFY(QDir(site.path()).mkpath(QStringLiteral("updates")));
    if (!offered.isEmpty()) {
        QFile answer(site.filePath(QStringLiteral("updates/telvora.json")));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(QStringLiteral("{\"version\": \"%1\", \"url\": "
                                    "\"https://updates.example/telvora-99.msi\"}\n")
                         .arg(offered)
                         .toUtf8());
    }
    webServer server;
    quint16 port = unusedPort();
    if (serverRuns) {
        QVERIFY(server.start(site.path()));
        port = server.port();
    }

    clientProgramHome home;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("system/updateServerAddress"),
                          QStringLiteral("http://127.0.0.1:%1/updates").arg(port));
    }
    clientProgramRun client(home);
    QVERIFY(client.start({}));
    QVERIFY2(
        client.waitForLine(QRegularExpression(QRegularExpression::escape(expectedLine)), StartMs)
            .hasMatch(),
        qPrintable(client.standardError()));
    if (serverRuns)
        QTRY_VERIFY(server.log().contains(QStringLiteral("GET /updates/telvora.json")));

    // a newer version is offered to the user; the program goes on either way
    const qulonglong box = waitForWindow(QStringLiteral("^Update available$"),
                                         offered.startsWith(QLatin1String("99")) ? StartMs : 1000);
    QCOMPARE(box != 0, offered.startsWith(QLatin1String("99")));
    if (box)
        QVERIFY(pressKey(box, QStringLiteral("Escape")));
    QTest::qWait(500);
    QCOMPARE(client.waitForExit(0), -1); // still running
}

void tst_telvoraClientCommandLine::crashReportOnFatalSignal()
{
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(client.start({ QStringLiteral("--no-update-check") }));
    QVERIFY(client.waitForLine(EventLoopEntered, StartMs).hasMatch());
    const qint64 pid = client.processId();
    QVERIFY(::kill(pid_t(pid), SIGSEGV) == 0);
    QCOMPARE(client.waitForExit(clientProgramStepMs), -1); // ended by the signal

    const QStringList reports =
        QDir(home.logFolder()).entryList({ QStringLiteral("crash-telvora-client-*.txt") });
    QCOMPARE(reports.size(), 1);
    QFile report(QDir(home.logFolder()).filePath(reports.first()));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(report.readAll());
    QVERIFY2(text.startsWith(
                 QStringLiteral("Fatal signal 11 (SIGSEGV) in process %1\nBacktrace:\n").arg(pid)),
             qPrintable(text));
    // frames of the program and of the C library, one per line
    QVERIFY2(text.count(QLatin1Char('\n')) > 5, qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("libc.so")), qPrintable(text));
}

void tst_telvoraClientCommandLine::noCrashReportWhenTerminated()
{
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(client.start({ QStringLiteral("--no-update-check") }));
    QVERIFY(client.waitForLine(EventLoopEntered, StartMs).hasMatch());
    const QStringList filter { QStringLiteral("crash-telvora-client-*.txt") };
    // nothing in the log folder while it runs: the report is made only by a crash
    QCOMPARE(QDir(home.logFolder()).entryList(filter), QStringList());
    client.terminate();
    QCOMPARE(client.waitForExit(clientProgramStepMs), -1); // ended by the signal
    QCOMPARE(QDir(home.logFolder()).entryList(filter), QStringList());
    QCOMPARE(QDir(home.logFolder())
                 .entryList({ QStringLiteral(".crash-*") }, QDir::Hidden | QDir::Files),
             QStringList());
}

void tst_telvoraClientCommandLine::refusedBrokerEndsAtOnce()
{
    const quint16 closedPort = unusedPort();
    QVERIFY(closedPort);
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(startAgainstBroker(client, closedPort, { QStringLiteral("--no-dialog") }));
    QVERIFY(client.waitForLine(EventLoopEntered, StartMs).hasMatch());
    // the negotiation timer would take 30 s; the refusal is known at once
    const qulonglong box = waitForWindow(brokerFailureTitle(closedPort), 10000);
    QVERIFY2(box, qPrintable(client.standardError()));
    // the box can show before the program's log line has been read
    QVERIFY2(client.waitForLine(QRegularExpression(QStringLiteral("Connection refused")), 10000)
                 .hasMatch(),
             qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, brokerFailureTitle(closedPort), QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);
}

// With the connect dialog a failed connection ends nothing: the dialog takes
// a second attempt, once its pause after the first failure has passed, which
// fails the same way.
void tst_telvoraClientCommandLine::refusedBrokerOffersTheDialogAgain()
{
    const quint16 closedPort = unusedPort();
    QVERIFY(closedPort);
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(startAgainstBroker(client, closedPort));
    // the program's one visible window: the session window shows only with a session
    const qulonglong dialog = waitForWindow(QString(), StartMs, client.processId());
    QVERIFY2(dialog, qPrintable(client.standardError()));
    const QString failureTitle = brokerFailureTitle(closedPort);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Return presses Connect, the dialog's default button, once it takes a press again
        qulonglong box = 0;
        QDeadlineTimer deadline(20000);
        while (!box && !deadline.hasExpired()) {
            QVERIFY(pressKey(dialog, QStringLiteral("Return")));
            box = waitForWindow(failureTitle, 1000);
        }
        QVERIFY2(
            box,
            qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(client.standardError())));
        QVERIFY(pressUntilClosed(box, failureTitle, QStringLiteral("Return")));
        QVERIFY2(client.isRunning(), qPrintable(client.standardError()));
    }
    // one failure shown per attempt
    QCOMPARE(client.standardError().count(QStringLiteral("Failure shown:")), 2);
    // the second failure holds Connect twice as long as the first
    QVERIFY2(
        client
            .waitForLine(QRegularExpression(QStringLiteral("Connect can be pressed again in 4 s")),
                         10000)
            .hasMatch(),
        qPrintable(client.standardError()));
}

void tst_telvoraClientCommandLine::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refusal"); // empty: the program runs

    QTest::newRow("no display") << QStringList()
                                << QStringLiteral("No display is reachable: DISPLAY is not set. "
                                                  "telvora-client shows its window on a display: "
                                                  "start it in a desktop session, or with "
                                                  "DISPLAY naming a running X server");
    // what helps a Wayland client: DISPLAY alone does not
    QTest::newRow("no Wayland display")
        << QStringList { "-platform", "wayland" }
        << QStringLiteral("No display is reachable: the Wayland display \"wayland-0\" does not "
                          "answer. telvora-client shows its window on a display: start it in a "
                          "Wayland desktop session, with WAYLAND_DISPLAY naming the compositor's "
                          "display if it is not \"wayland-0\"; or with QT_QPA_PLATFORM=xcb and "
                          "DISPLAY naming a running X server (Xvfb, for example).");
    // Qt's own option names a platform that needs none
    QTest::newRow("offscreen asked for")
        << QStringList { "-platform", "offscreen", "--directx" } << QString();
}

// Without a display the window system would abort the program (exit 134)
// with its message over several lines: the program says so in one, and ends
// with 1.
void tst_telvoraClientCommandLine::noDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refusal);

    clientProgramHome home;
    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("DISPLAY"), QString());
    client.removeEnvironmentVariable(QStringLiteral("WAYLAND_DISPLAY"));
    QVERIFY(client.start(arguments + QStringList { QStringLiteral("--no-update-check") }));
    if (refusal.isEmpty()) {
        QVERIFY2(client.waitForLine(EventLoopEntered, StartMs).hasMatch(),
                 qPrintable(client.standardError()));
        return;
    }
    QCOMPARE(client.waitForExit(StartMs), 1);
    const QStringList lines = client.standardError().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(TimedLine), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QStringLiteral(" C telvora.client: ") + refusal),
             qPrintable(lines.first()));
}

// Started from a plain shell or as a service, without XDG_RUNTIME_DIR: no
// warning of Qt's, and one instance per user still, through a private folder.
void tst_telvoraClientCommandLine::startsWithoutRuntimeFolder()
{
    clientProgramHome home;
    const QString temporaryFolder = home.path(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporaryFolder));
    const auto withoutRuntimeFolder = [&temporaryFolder](clientProgramRun &client) {
        client.removeEnvironmentVariable(QStringLiteral("XDG_RUNTIME_DIR"));
        client.setEnvironmentVariable(QStringLiteral("TMPDIR"), temporaryFolder);
    };
    clientProgramRun first(home);
    withoutRuntimeFolder(first);
    QVERIFY(first.start({ QStringLiteral("--no-update-check") }));
    QVERIFY2(first.waitForLine(EventLoopEntered, StartMs).hasMatch(),
             qPrintable(first.standardError()));

    clientProgramRun second(home);
    withoutRuntimeFolder(second);
    QVERIFY(second.start({ QStringLiteral("--fullscreen") }));
    QCOMPARE(second.waitForExit(StartMs), 0);
    QVERIFY(
        first
            .waitForLine(
                QRegularExpression(QStringLiteral("Arguments received:.*\"--fullscreen\"")), 10000)
            .hasMatch());
    for (clientProgramRun *client : { &first, &second })
        QVERIFY2(!client->standardError().contains(QLatin1String("XDG_RUNTIME_DIR")),
                 qPrintable(client->standardError()));
}

// A Return held down (or stuck) in the connect dialog presses Connect once:
// its repeats neither close the failure box nor start attempt after attempt.
void tst_telvoraClientCommandLine::heldReturnMakesOneAttempt()
{
    const quint16 closedPort = unusedPort();
    QVERIFY(closedPort);
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(startAgainstBroker(client, closedPort));
    const qulonglong dialog = waitForWindow(QString(), StartMs, client.processId());
    QVERIFY2(dialog, qPrintable(client.standardError()));

    heldKey returnKey(dialog, QStringLiteral("Return"));
    QVERIFY(returnKey.isHeld());
    const qulonglong box = waitForWindow(brokerFailureTitle(closedPort), 10000);
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY2(
        client.waitForLine(QRegularExpression(QStringLiteral("A key held down")), 10000).hasMatch(),
        qPrintable(client.standardError()));
    QVERIFY(returnKey.release());
    QCOMPARE(waitForWindow(brokerFailureTitle(closedPort), 0), box);

    // a fresh press closes it; Connect then waits before it takes another
    QVERIFY(pressUntilClosed(box, brokerFailureTitle(closedPort), QStringLiteral("Return")));
    QVERIFY2(
        client
            .waitForLine(QRegularExpression(QStringLiteral("Connect can be pressed again in 2 s")),
                         10000)
            .hasMatch(),
        qPrintable(client.standardError()));
    QCOMPARE(client.standardError().count(QStringLiteral("Failure shown:")), 1);
    QVERIFY(client.isRunning());
}

// Connect clicked with the mouse takes the keyboard focus, which goes on to
// Quit while Connect is locked: Return must not quit the program then, but
// try again once Connect takes a press again.
void tst_telvoraClientCommandLine::returnAfterAMouseConnectTriesAgain()
{
    const quint16 closedPort = unusedPort();
    QVERIFY(closedPort);
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(startAgainstBroker(client, closedPort));
    const qulonglong dialog = waitForWindow(QString(), StartMs, client.processId());
    QVERIFY2(dialog, qPrintable(client.standardError()));
    // Connect is the left one of the two buttons along the dialog's bottom edge
    QTRY_VERIFY_WITH_TIMEOUT(windowSize(dialog).isValid(), 10000);
    const QSize size = windowSize(dialog);
    QVERIFY(clickAt(dialog, QPoint(size.width() / 4, size.height() - 20)));
    const QString failureTitle = brokerFailureTitle(closedPort);
    const qulonglong box = waitForWindow(failureTitle, 10000);
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, failureTitle, QStringLiteral("Return")));
    QVERIFY2(
        client
            .waitForLine(QRegularExpression(QStringLiteral("Connect can be pressed again in 2 s")),
                         10000)
            .hasMatch(),
        qPrintable(client.standardError()));

    // Return, again and again until Connect takes it: a second attempt, no end
    qulonglong secondBox = 0;
    QDeadlineTimer deadline(20000);
    while (!secondBox && !deadline.hasExpired() && client.isRunning()) {
        pressKey(dialog, QStringLiteral("Return"));
        secondBox = waitForWindow(failureTitle, 1000);
    }
    QVERIFY2(client.isRunning(), qPrintable(client.standardError()));
    QVERIFY2(secondBox, qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(secondBox, failureTitle, QStringLiteral("Return")));
    QCOMPARE(client.standardError().count(QStringLiteral("Failure shown:")), 2);
    QVERIFY(client.isRunning());
}

void tst_telvoraClientCommandLine::noDialogLeavesTheSettingsAlone_data()
{
    QTest::addColumn<bool>("storedBefore"); // the connection settings of an earlier session

    QTest::newRow("nothing stored") << false;
    QTest::newRow("an earlier session's") << true;
}

// Without the connect dialog the command line holds for its run alone: it
// leaves the connection settings (the next start's defaults) as they were,
// while the window's placement is kept as after any run.
void tst_telvoraClientCommandLine::noDialogLeavesTheSettingsAlone()
{
    QFETCH(bool, storedBefore);
    const quint16 closedPort = unusedPort();
    QVERIFY(closedPort);
    clientProgramHome home;
    const QStringList connectionKeys {
        QStringLiteral("telvora/brokerHost"),      QStringLiteral("telvora/brokerPort"),
        QStringLiteral("telvora/framesPerSecond"), QStringLiteral("telvora/isFixedFramePerSecond"),
        QStringLiteral("telvora/bandwidth"),       QStringLiteral("telvora/isFixedBandwidth"),
        QStringLiteral("telvora/loginUserName")
    };
    const QVariantList earlier {
        QStringLiteral("broker.example.org"), 2600, 25, false, 4000, false, QStringLiteral("mroe")
    };
    if (storedBefore) {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        for (int i = 0; i < connectionKeys.size(); ++i)
            settings.setValue(connectionKeys.at(i), earlier.at(i));
    }

    clientProgramRun client(home);
    QVERIFY(startAgainstBroker(client, closedPort,
                               { QStringLiteral("--no-dialog"), QStringLiteral("--fps"),
                                 QStringLiteral("20"), QStringLiteral("--fixed-fps"),
                                 QStringLiteral("--bandwidth"), QStringLiteral("3000") }));
    const qulonglong box = waitForWindow(brokerFailureTitle(closedPort), StartMs);
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, brokerFailureTitle(closedPort), QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);

    const QSettings settings(home.settingsFile(), QSettings::IniFormat);
    QVERIFY(settings.contains(QStringLiteral("application/size")));
    for (int i = 0; i < connectionKeys.size(); ++i) {
        const QString &key = connectionKeys.at(i);
        QCOMPARE(settings.contains(key), storedBefore);
        if (storedBefore)
            QCOMPARE(settings.value(key).toString(), earlier.at(i).toString());
    }
}

// Without the dialog the failure box is the program's last word: a key held
// as it comes up does not close it, and the program ends once it is closed.
void tst_telvoraClientCommandLine::failureBoxOutlastsAHeldKey()
{
    // a broker that takes the connection and says nothing, until it goes
    auto broker = std::make_unique<silentTcpServer>();
    QVERIFY(broker->listen());
    const quint16 port = broker->port();
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(startAgainstBroker(client, port, { QStringLiteral("--no-dialog") }));
    const qulonglong dialog = waitForWindow(QString(), StartMs, client.processId());
    QVERIFY2(dialog, qPrintable(client.standardError()));
    QTRY_VERIFY_WITH_TIMEOUT(broker->acceptedConnections() == 1, 10000);

    heldKey returnKey(dialog, QStringLiteral("Return"));
    QVERIFY(returnKey.isHeld());
    broker.reset(); // the broker's end fails the negotiation at once
    const qulonglong box = waitForWindow(brokerFailureTitle(port), 10000);
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY2(
        client.waitForLine(QRegularExpression(QStringLiteral("A key held down")), 10000).hasMatch(),
        qPrintable(client.standardError()));
    QVERIFY(returnKey.release());
    QVERIFY(client.isRunning());
    QCOMPARE(waitForWindow(brokerFailureTitle(port), 0), box);

    QVERIFY(pressUntilClosed(box, brokerFailureTitle(port), QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);
}

namespace {

const QString PatientId = QStringLiteral("Doe^John");
const QString StudyUid = QStringLiteral("1.2.840.99.7");

} // namespace

void tst_telvoraClientCommandLine::filesAreTheUsersAlone_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("made by the program") << false;
    QTest::newRow("left open to others before") << true;
}

// The settings may hold passwords, the log names hosts and sessions: both are
// the user's alone, in folders of the user's alone, and the log names no
// patient or study the command line gave.
void tst_telvoraClientCommandLine::filesAreTheUsersAlone()
{
    QFETCH(bool, existing);
    const quint16 closedPort = unusedPort();
    QVERIFY(closedPort);
    clientProgramHome home;
    const QString settingsFolder = home.path(QStringLiteral("own/config/Velquist"));
    const QString logFolder = home.path(QStringLiteral("own/share/Velquist/logs"));
    const QString settingsFile = QDir(settingsFolder).filePath(QStringLiteral("settings.ini"));
    const QString logFile = QDir(logFolder).filePath(QStringLiteral("telvora-client.log"));
    if (existing) {
        for (const QString &folder : { settingsFolder, logFolder }) {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        }
        for (const QString &path : { settingsFile, logFile }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path == settingsFile ? "[telvora]\nframesPerSecond=25\n" : "earlier\n");
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }
    }

    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("HUX_SETTINGS_DIR"), settingsFolder);
    client.setEnvironmentVariable(QStringLiteral("HUX_LOG_DIR"), logFolder);
    // the window's placement is written back at the end
    QVERIFY(startAgainstBroker(client, closedPort,
                               { QStringLiteral("--no-dialog"), QStringLiteral("--patient-id"),
                                 PatientId, QStringLiteral("--study-uid"), StudyUid }));
    const qulonglong box = waitForWindow(brokerFailureTitle(closedPort), StartMs);
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, brokerFailureTitle(closedPort), QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);

    QCOMPARE(int(modeOf(settingsFolder)), 0700);
    QCOMPARE(int(modeOf(logFolder)), 0700);
    QCOMPARE(int(modeOf(settingsFile)), 0600);
    QCOMPARE(int(modeOf(logFile)), 0600);
    QVERIFY(
        QSettings(settingsFile, QSettings::IniFormat).contains(QStringLiteral("application/size")));
    const QByteArray log = huxFileSystemHelper::readFile(logFile);
    QVERIFY2(log.contains("Connection refused"), log.constData());
    QCOMPARE(log.startsWith("earlier\n"), existing);
    for (const QString &secret : { PatientId, StudyUid }) {
        QVERIFY2(!log.contains(secret.toUtf8()), log.constData());
        QVERIFY2(!client.standardError().contains(secret), qPrintable(client.standardError()));
    }
}

// A command line handed to the running client is logged with its values
// hidden, but for those that name no patient, study or series.
void tst_telvoraClientCommandLine::handedOverArgumentsHideThePatient()
{
    clientProgramHome home;
    clientProgramRun first(home);
    QVERIFY(first.start({ QStringLiteral("--no-update-check") }));
    QVERIFY(first.waitForLine(EventLoopEntered, StartMs).hasMatch());

    clientProgramRun second(home);
    QVERIFY(second.start({ QStringLiteral("--patient-id"), PatientId, QStringLiteral("--study-uid"),
                           StudyUid, QStringLiteral("--join"), QStringLiteral("12345678"),
                           QStringLiteral("--query=telvora://open?studyuid=") + StudyUid }));
    QCOMPARE(second.waitForExit(StartMs), 0);
    const QRegularExpressionMatch received =
        first.waitForLine(QRegularExpression(QStringLiteral("Arguments received: (.*)$")), 10000);
    QVERIFY2(received.hasMatch(), qPrintable(first.standardError()));
    QVERIFY2(received.captured(1).endsWith(
                 QStringLiteral("\"--patient-id\" \"<hidden>\" \"--study-uid\" \"<hidden>\" "
                                "\"--join\" \"12345678\" \"--query=<hidden>\"")),
             qPrintable(received.captured(0)));
    first.terminate();
    first.waitForExit(clientProgramStepMs);
    const QByteArray log = huxFileSystemHelper::readFile(
        QDir(home.logFolder()).filePath(QStringLiteral("telvora-client.log")));
    QVERIFY(log.contains("Arguments received"));
    for (const QString &secret : { PatientId, StudyUid }) {
        QVERIFY2(!log.contains(secret.toUtf8()), log.constData());
        QVERIFY2(!first.standardError().contains(secret), qPrintable(first.standardError()));
    }
}

QTEST_GUILESS_MAIN(tst_telvoraClientCommandLine)
#include "tst_telvoraClientCommandLine.moc"
