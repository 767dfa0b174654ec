// How the client program turns its command line, the settings store and the
// machine's broker host into session settings.

#include "huxClientScreen.h"
#include "huxSettingsManager.h"
#include "huxTelvoraClientOptions.h"
#include "huxTelvoraClientUsage.h"
#include "huxTlsFingerprint.h"
#include "tlsTestSupport.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

const huxClientScreen FullHd { QRect(0, 0, 1920, 1080), 1.0, 96.0 };

huxTelvoraClientOptions parse(const QStringList &arguments, const huxClientScreen &screen = FullHd,
                              const QString &systemBrokerHost = QString())
{
    return huxTelvoraClientOptions::fromArguments(
        QStringList { QStringLiteral("telvora-client") } + arguments, screen, systemBrokerHost);
}

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A fingerprint in the form the broker logs it, and the same digits without colons.
const QString Fingerprint = QStringLiteral("5E:").repeated(32).chopped(1);
const QString FingerprintDigits = QString(Fingerprint).remove(QLatin1Char(':'));

} // namespace

class tst_telvoraClientOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void brokerAddress_data();
    void brokerAddress();
    void decoderChoice_data();
    void decoderChoice();
    void sizes_data();
    void sizes();
    void rates_data();
    void rates();
    void queryConnectsAtOnce();
    void joinAndFrameworkParameters_data();
    void joinAndFrameworkParameters();
    void refusedCommandLines_data();
    void refusedCommandLines();
    void trust_data();
    void trust();
    void admissionFileWithoutBroker_data();
    void admissionFileWithoutBroker();
    void loginOptions_data();
    void loginOptions();
    void usageListsAndExplainsEveryOption();

private:
    // a file of text, no certificate in it
    QTemporaryDir m_folder;
    QString notACertificate();
};

QString tst_telvoraClientOptions::notACertificate()
{
    const QString path = m_folder.filePath(QStringLiteral("not-a-certificate.pem"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("hello\n") != 6)
        qWarning() << "Cannot write" << path;
    return path;
}

void tst_telvoraClientOptions::init()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    namespace Telvora = huxSettings::Telvora;
    settings->setValue(Telvora::brokerHost, QStringLiteral("settings-host"));
    settings->setValue(Telvora::brokerPort, 2562);
    settings->setValue(Telvora::framesPerSecond, 30);
    settings->setValue(Telvora::bandwidth, 20000);
}

void tst_telvoraClientOptions::brokerAddress_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("systemBrokerHost");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("bypass");

    QTest::newRow("settings") << QStringList() << QString() << "settings-host" << 2562 << false;
    QTest::newRow("system host") << QStringList() << "system-host"
                                 << "system-host" << 2562 << false;
    QTest::newRow("hostname over system host") << words("--hostname cli-host") << "system-host"
                                               << "cli-host" << 2562 << false;
    QTest::newRow("port") << words("--port 4000") << QString() << "settings-host" << 4000 << false;
    QTest::newRow("no broker") << words("--no-broker") << QString() << "settings-host" << 2534
                               << true;
    QTest::newRow("no broker with port")
        << words("--no-broker --port 4000") << QString() << "settings-host" << 4000 << true;
    QTest::newRow("hostname without value")
        << words("--hostname") << QString() << "settings-host" << 2562 << false;
}

void tst_telvoraClientOptions::brokerAddress()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, systemBrokerHost);
    const huxTelvoraClientOptions options = parse(arguments, FullHd, systemBrokerHost);
    QTEST(options.brokerHost, "host");
    QTEST(options.brokerPort, "port");
    QTEST(options.bypassBroker, "bypass");
}

void tst_telvoraClientOptions::decoderChoice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("decoder");
    QTest::addColumn<int>("acceleration");
    QTest::addColumn<QString>("clientType");

    QTest::newRow("defaults") << QStringList() << 0 << 2 << "telvora-server-desktop";
    QTest::newRow("cuda, software")
        << words("--decoder cuda --accel sw") << 1 << 0 << "telvora-server-desktop";
    QTest::newRow("image, hardware")
        << words("--decoder image --accel hw") << 3 << 1 << "telvora-server-desktop";
    QTest::newRow("intel, automatic")
        << words("--decoder intel --accel auto") << 0 << 2 << "telvora-server-desktop";
    QTest::newRow("tablet") << words("--device tablet") << 0 << 2 << "telvora-server-tablet";
    QTest::newRow("desktop") << words("--device desktop") << 0 << 2 << "telvora-server-desktop";
}

void tst_telvoraClientOptions::decoderChoice()
{
    QFETCH(QStringList, arguments);
    QCOMPARE(huxTelvoraClientOptions::commandLineRefusal(
                 QStringList { QStringLiteral("telvora-client") } + arguments),
             QString());
    const huxTelvoraClientOptions options = parse(arguments);
    QTEST(options.decoderType, "decoder");
    QTEST(options.accelerationType, "acceleration");
    QTEST(options.clientType, "clientType");
}

void tst_telvoraClientOptions::sizes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QRect>("screenGeometry");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("screenSize");
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<double>("dpi");

    // values the program cannot use are refused before: see refusedCommandLines
    const QRect fullHd(0, 0, 1920, 1080);
    QTest::newRow("defaults") << QStringList() << fullHd << 1.0 << QSize(1920, 1080)
                              << QSize(1344, 756) << 96.0;
    QTest::newRow("truncated seven tenths") << QStringList() << QRect(0, 0, 1440, 900) << 1.0
                                            << QSize(1440, 900) << QSize(1007, 630) << 96.0;
    QTest::newRow("device pixels") << QStringList() << QRect(0, 0, 1280, 800) << 2.0
                                   << QSize(2560, 1600) << QSize(1792, 1120) << 192.0;
    QTest::newRow("size") << words("--size 1280x720") << fullHd << 1.0 << QSize(1920, 1080)
                          << QSize(1280, 720) << 96.0;
    QTest::newRow("largest size") << words("--size 8191x8191") << fullHd << 1.0 << QSize(1920, 1080)
                                  << QSize(8191, 8191) << 96.0;
    QTest::newRow("screen size") << words("--screen-size 1000x500") << fullHd << 1.0
                                 << QSize(1000, 500) << QSize(700, 350) << 96.0;
    QTest::newRow("dpi") << words("--dpi 120.5") << fullHd << 1.0 << QSize(1920, 1080)
                         << QSize(1344, 756) << 120.5;
}

void tst_telvoraClientOptions::sizes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QRect, screenGeometry);
    QFETCH(qreal, ratio);
    const huxTelvoraClientOptions options =
        parse(arguments, huxClientScreen { screenGeometry, ratio, 96.0 });
    QTEST(options.clientScreenSize, "screenSize");
    QTEST(options.clientSize, "clientSize");
    QTEST(options.clientDpi, "dpi");
}

void tst_telvoraClientOptions::rates_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariant>("storedFps");
    QTest::addColumn<QVariant>("storedBandwidth");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("bandwidth");

    QTest::newRow("settings") << QStringList() << QVariant(25) << QVariant(8000) << 25 << 8000;
    QTest::newRow("options") << words("--fps 15 --bandwidth 5000") << QVariant(25) << QVariant(8000)
                             << 15 << 5000;
    // a frame rate of 0 would reach the server as a divisor
    QTest::newRow("stored fps 0") << QStringList() << QVariant(0) << QVariant(8000) << 30 << 8000;
    QTest::newRow("stored fps text")
        << QStringList() << QVariant("x") << QVariant(8000) << 30 << 8000;
    QTest::newRow("stored bandwidth 0")
        << QStringList() << QVariant(25) << QVariant(0) << 25 << 20000;
    QTest::newRow("stored bandwidth negative")
        << QStringList() << QVariant(25) << QVariant(-5) << 25 << 20000;
}

void tst_telvoraClientOptions::rates()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariant, storedFps);
    QFETCH(QVariant, storedBandwidth);
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::framesPerSecond, storedFps);
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::bandwidth, storedBandwidth);
    const huxTelvoraClientOptions options = parse(arguments);
    QTEST(options.maxFrameRate, "fps");
    QTEST(options.bandwidth, "bandwidth");
}

void tst_telvoraClientOptions::queryConnectsAtOnce()
{
    const huxTelvoraClientOptions plain = parse({});
    QVERIFY(plain.dialogMode);
    QVERIFY(!parse(words("--no-dialog")).dialogMode);

    const huxTelvoraClientOptions options =
        parse({ QStringLiteral("--port"), QStringLiteral("4000"), QStringLiteral("--query"),
                QStringLiteral(
                    "telvora://open?a=1&brokerHost=query-host&b=2%203&brokerHost=query-host") });
    QVERIFY(!options.dialogMode);
    QCOMPARE(options.brokerHost, QStringLiteral("query-host"));
    QCOMPARE(options.brokerPort, 4000);
    const QList<huxTelvoraClientOptions::Parameter> expected {
        { QStringLiteral("a"), QStringLiteral("1") }, { QStringLiteral("b"), QStringLiteral("2 3") }
    };
    QCOMPARE(options.queryItems, expected);

    QCOMPARE(
        parse({ QStringLiteral("--query"), QStringLiteral("x://y?brokerPort=5000") }).brokerPort,
        5000);

    // an empty host or a port that is no port leaves the settings' broker
    const huxTelvoraClientOptions unusable = parse(
        { QStringLiteral("--query"), QStringLiteral("x://y?brokerHost=&brokerPort=none&c=4") });
    QCOMPARE(unusable.brokerHost, QStringLiteral("settings-host"));
    QCOMPARE(unusable.brokerPort, 2562);
    QCOMPARE(unusable.queryItems,
             (QList<huxTelvoraClientOptions::Parameter> {
                 { QStringLiteral("c"), QStringLiteral("4") } }));
}

void tst_telvoraClientOptions::joinAndFrameworkParameters_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("joins");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QStringList>("parameters"); // name=value

    QTest::newRow("nothing") << QStringList() << false << QString() << QStringList();
    QTest::newRow("join") << words("--join 12345678") << true << "12345678" << QStringList();
    QTest::newRow("framework options")
        << words("--series-uid 3.4 --patient-id P1 --redirect-annotations-to-file /tmp/a "
                 "--display-list L --study-uid 1.2")
        << false << QString()
        << QStringList { "patient-id=P1", "study-uid=1.2", "series-uid=3.4", "display-list=L",
                         "redirect-annotations-to-file=/tmp/a" };
}

void tst_telvoraClientOptions::joinAndFrameworkParameters()
{
    QFETCH(QStringList, arguments);
    const huxTelvoraClientOptions options = parse(arguments);
    QTEST(options.joinsSession, "joins");
    QTEST(options.joinSessionId, "sessionId");
    QStringList parameters;
    for (const huxTelvoraClientOptions::Parameter &parameter : options.frameworkParameters)
        parameters << parameter.first + QLatin1Char('=') + parameter.second;
    QTEST(parameters, "parameters");
}

void tst_telvoraClientOptions::refusedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refusal"); // empty: the program may start

    const QString badPort = QStringLiteral(
        "The port \"%1\" given %2 is not a port: a port is a whole number from 1 to 65535.");
    const QString joinWithoutId =
        QStringLiteral("--join needs the id of the session to join, for example --join 12345678.");
    QTest::newRow("fine") << words("--port 4000 --join 12345678") << QString();
    QTest::newRow("port 0") << words("--port 0") << badPort.arg("0", "with --port");
    QTest::newRow("port last") << words("--port") << badPort.arg("", "with --port");
    QTest::newRow("port not a number") << words("--port abc") << badPort.arg("abc", "with --port");
    QTest::newRow("port negative") << words("--port -5") << badPort.arg("-5", "with --port");
    QTest::newRow("port too high") << words("--port 65536") << badPort.arg("65536", "with --port");
    QTest::newRow("query port not a number") << QStringList { "--query", "x://y?brokerPort=abc" }
                                             << badPort.arg("abc", "as brokerPort in --query");
    QTest::newRow("query port negative") << QStringList { "--query", "x://y?brokerPort=-1" }
                                         << badPort.arg("-1", "as brokerPort in --query");
    QTest::newRow("query port 0") << QStringList { "--query", "x://y?brokerPort=0" }
                                  << badPort.arg("0", "as brokerPort in --query");
    QTest::newRow("join followed by an option") << words("--join -x") << joinWithoutId;
    QTest::newRow("join last") << words("--join") << joinWithoutId;
    // an empty host is no host: the settings' host would be taken instead
    const QString noHost = QStringLiteral(
        "--hostname needs the name or address of the broker's host, as in --hostname "
        "broker.example.org; \"%1\" names none.");
    QTest::newRow("hostname empty") << QStringList { "--hostname", "" } << noHost.arg("");
    QTest::newRow("hostname blank") << QStringList { "--hostname", "  " } << noHost.arg("  ");
    QTest::newRow("hostname last") << words("--port 4000 --hostname") << noHost.arg("");

    // a repeated option is checked in every occurrence; the first value is taken
    QTest::newRow("port repeated, the second no port")
        << words("--port 51562 --port 70000") << badPort.arg("70000", "with --port");
    QTest::newRow("port repeated, the second without its value")
        << words("--port 51562 --port") << badPort.arg("", "with --port");
    QTest::newRow("hostname repeated, the second empty")
        << QStringList { "--hostname", "broker", "--hostname", "" } << noHost.arg("");
    QTest::newRow("join repeated, the second without an id")
        << words("--join 12345678 --join") << joinWithoutId;
    QTest::newRow("query repeated, the second with a bad port")
        << QStringList { "--query", "x://y?brokerPort=4000", "--query", "x://y?brokerPort=0" }
        << badPort.arg("0", "as brokerPort in --query");
    QTest::newRow("repeated, every value good")
        << words("--port 51562 --port 4000 --hostname a --hostname b --decoder image --decoder "
                 "cuda --size 800x600 --size 640x480")
        << QString();

    // how the server is trusted: a fingerprint that is one, a CA file with a
    // certificate in it, and the plain protocol alone
    const QString badPin = QStringLiteral(
        "--pin-fingerprint \"%1\" is no SHA-256 fingerprint: it takes 64 hexadecimal digits, in "
        "pairs joined by colons or not.");
    const QString plainAlone = QStringLiteral(
        "--plain checks no certificate: it does not go with --pin-fingerprint or "
        "--ca-certificate.");
    const QString ca = tlsTest::serverCertificatePath();
    QTest::newRow("pinned fingerprint") << QStringList { "--pin-fingerprint", Fingerprint }
                                        << QString();
    QTest::newRow("pinned fingerprint without colons")
        << QStringList { "--pin-fingerprint", FingerprintDigits } << QString();
    QTest::newRow("pinned fingerprint, one digit short")
        << QStringList { "--pin-fingerprint", Fingerprint.chopped(1) }
        << badPin.arg(Fingerprint.chopped(1));
    QTest::newRow("pinned fingerprint, SHA-1 long")
        << QStringList { "--pin-fingerprint", Fingerprint.left(59) } << badPin.arg(Fingerprint.left(59));
    QTest::newRow("pinned fingerprint, not hexadecimal")
        << QStringList { "--pin-fingerprint", QString(Fingerprint).replace("5E", "5G") }
        << badPin.arg(QString(Fingerprint).replace("5E", "5G"));
    QTest::newRow("pinned fingerprint, some colons")
        << QStringList { "--pin-fingerprint", FingerprintDigits.left(2) + ':' + FingerprintDigits.mid(2) }
        << badPin.arg(FingerprintDigits.left(2) + ':' + FingerprintDigits.mid(2));
    QTest::newRow("pinned fingerprint empty") << QStringList { "--pin-fingerprint", "" }
                                              << badPin.arg("");
    QTest::newRow("CA certificate") << QStringList { "--ca-certificate", ca } << QString();
    QTest::newRow("CA file without a certificate")
        << QStringList { "--ca-certificate", notACertificate() }
        << QStringLiteral("--ca-certificate \"%1\" is no readable file of certificates in PEM.")
               .arg(notACertificate());
    QTest::newRow("CA file missing")
        << QStringList { "--ca-certificate", m_folder.filePath("missing.pem") }
        << QStringLiteral("--ca-certificate \"%1\" is no readable file of certificates in PEM.")
               .arg(m_folder.filePath("missing.pem"));
    QTest::newRow("plain") << words("--plain") << QString();
    QTest::newRow("plain with a pinned fingerprint")
        << QStringList { "--plain", "--pin-fingerprint", Fingerprint } << plainAlone;
    QTest::newRow("plain with a CA certificate")
        << QStringList { "--ca-certificate", ca, "--plain" } << plainAlone;
    QTest::newRow("plain with a bad fingerprint: one reason")
        << QStringList { "--plain", "--pin-fingerprint", "AB" } << badPin.arg("AB");
    QTest::newRow("pinned fingerprint repeated, the second bad")
        << QStringList { "--pin-fingerprint", Fingerprint, "--pin-fingerprint", "AB" }
        << badPin.arg("AB");
    QTest::newRow("CA certificate repeated, the second no certificate")
        << QStringList { "--ca-certificate", ca, "--ca-certificate", notACertificate() }
        << QStringLiteral("--ca-certificate \"%1\" is no readable file of certificates in PEM.")
               .arg(notACertificate());

    // a mistyped value is never taken for another
    const QString badValue = QStringLiteral("Unknown value \"%1\" for %2: the values are %3.");
    const QString decoders = QStringLiteral("intel, cuda, image");
    QTest::newRow("unknown decoder")
        << words("--decoder nonsense") << badValue.arg("nonsense", "--decoder", decoders);
    QTest::newRow("decoder with a letter more")
        << words("--decoder intelx") << badValue.arg("intelx", "--decoder", decoders);
    QTest::newRow("decoder in capitals")
        << words("--decoder CUDA") << badValue.arg("CUDA", "--decoder", decoders);
    QTest::newRow("empty decoder")
        << QStringList { "--decoder", "" } << badValue.arg("", "--decoder", decoders);
    // a word reaches the refusal, which the log keeps, escaped
    QTest::newRow("decoder with a line break and a terminal escape")
        << QStringList { "--decoder", "x\n\x1b[2J\"" }
        << QStringLiteral("Unknown value \"x\\n\\u001B[2J\\\"\" for --decoder: the values are "
                          "intel, cuda, image.");
    QTest::newRow("unknown acceleration")
        << words("--accel HW") << badValue.arg("HW", "--accel", "sw, hw, auto");
    QTest::newRow("unknown device")
        << words("--device phone") << badValue.arg("phone", "--device", "desktop, tablet");
    QTest::newRow("decoder repeated, the second unknown")
        << words("--decoder image --decoder nonsense")
        << badValue.arg("nonsense", "--decoder", decoders);
    QTest::newRow("decoder last") << words("--decoder") << badValue.arg("", "--decoder", decoders);
    QTest::newRow("every value known")
        << words("--device tablet --decoder image --accel sw --no-app-check --room-id R "
                 "--patient-id P --display-list L --fullscreen --no-update-check")
        << QString();

    // sizes, rates and resolutions are taken as given or refused, never replaced
    const QString badSize = QStringLiteral("The value \"%1\" for %2 cannot be used: %2 takes a "
                                           "width and a height from 1 to 8191, as in 1280x720.");
    const QString badNumber =
        QStringLiteral("The value \"%1\" for %2 cannot be used: %2 takes a whole number above 0.");
    const QString badDpi = QStringLiteral(
        "The value \"%1\" for --dpi cannot be used: --dpi takes a number above 0, as in 96 or "
        "120.5.");
    QTest::newRow("size a word") << words("--size big") << badSize.arg("big", "--size");
    QTest::newRow("size zero") << words("--size 0x0") << badSize.arg("0x0", "--size");
    QTest::newRow("size too large")
        << words("--size 99999x99999") << badSize.arg("99999x99999", "--size");
    QTest::newRow("size too wide") << words("--size 9000x10") << badSize.arg("9000x10", "--size");
    QTest::newRow("size star") << words("--size 1280*720") << badSize.arg("1280*720", "--size");
    QTest::newRow("size empty") << QStringList { "--size", "" } << badSize.arg("", "--size");
    QTest::newRow("size last") << words("--size") << badSize.arg("", "--size");
    QTest::newRow("screen size a word")
        << words("--screen-size foo") << badSize.arg("foo", "--screen-size");
    QTest::newRow("screen size one side")
        << words("--screen-size 1000") << badSize.arg("1000", "--screen-size");
    QTest::newRow("fps a word") << words("--fps abc") << badNumber.arg("abc", "--fps");
    QTest::newRow("fps 0") << words("--fps 0") << badNumber.arg("0", "--fps");
    QTest::newRow("fps negative") << words("--fps -5") << badNumber.arg("-5", "--fps");
    QTest::newRow("fps before a switch")
        << words("--fps --fixed-fps") << badNumber.arg("", "--fps");
    QTest::newRow("bandwidth negative")
        << words("--bandwidth -5") << badNumber.arg("-5", "--bandwidth");
    QTest::newRow("bandwidth 0") << words("--bandwidth 0") << badNumber.arg("0", "--bandwidth");
    QTest::newRow("dpi a word") << words("--dpi abc") << badDpi.arg("abc");
    QTest::newRow("dpi 0") << words("--dpi 0") << badDpi.arg("0");
    QTest::newRow("dpi infinite") << words("--dpi inf") << badDpi.arg("inf");
    QTest::newRow("size repeated, the second too large")
        << words("--size 800x600 --size 9000x10") << badSize.arg("9000x10", "--size");
    QTest::newRow("fps repeated, the second 0")
        << words("--fps 20 --fps=0") << badNumber.arg("0", "--fps");
    QTest::newRow("dpi repeated, the second a word")
        << words("--dpi 96 --dpi abc") << badDpi.arg("abc");
    QTest::newRow("every value usable")
        << words("--size 1x8191 --screen-size 1920x1080 --fps 99 --bandwidth 1 --dpi 0.5 "
                 "--port 65535")
        << QString();

    // the options Qt reads itself, as a user or a session manager gives them
    QTest::newRow("platform") << words("-platform offscreen --no-update-check") << QString();
    QTest::newRow("style") << words("-style fusion") << QString();
    QTest::newRow("session") << words("-session abc") << QString();
    QTest::newRow("two dashes, value after =")
        << words("--style=fusion -reverse -qwindowtitle T --decoder image") << QString();

    // and an option the program does not read is no option of it
    const QString badOption = QStringLiteral(
        "Unknown option \"%1\": the options are --no-broker, --admission-file, --user, "
        "--password-file, --hostname, "
        "--port, --plain, --ca-certificate, --pin-fingerprint, --device, "
        "--decoder, --accel, --directx, --size, --dpi, --screen-size, --fps, --fixed-fps, "
        "--bandwidth, --fixed-bandwidth, --no-app-check, --patient-id, --study-uid, "
        "--series-uid, --display-list, --redirect-annotations-to-file, --room-id, --fullscreen, "
        "--join, --query, --no-dialog, --no-update-check, --help, -h (--help explains them).");
    QTest::newRow("unknown option")
        << words("--no-such-option") << badOption.arg("--no-such-option");
    QTest::newRow("misspelt switch")
        << words("--no-dialog --fullscren") << badOption.arg("--fullscren");
    QTest::newRow("unknown option with a value")
        << words("--bitrate=500 --decoder image") << badOption.arg("--bitrate");
    QTest::newRow("framework option the client does not read")
        << words("--debug") << badOption.arg("--debug");
    QTest::newRow("encoder, a session server's option")
        << words("--encoder x264TestEncoder") << badOption.arg("--encoder");
    QTest::newRow("value after a switch")
        << words("--fixed-fps 20")
        << QStringLiteral("Unexpected argument \"20\": a value follows its option, as in "
                          "--decoder image.");
    QTest::newRow("the first reason is given")
        << words("--port abc --decoder nonsense --no-such-option")
        << badOption.arg("--no-such-option");
}

void tst_telvoraClientOptions::refusedCommandLines()
{
    QFETCH(QStringList, arguments);
    QTEST(huxTelvoraClientOptions::commandLineRefusal(
              QStringList { QStringLiteral("telvora-client") } + arguments),
          "refusal");
}

void tst_telvoraClientOptions::trust_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariantMap>("settings"); // "telvora/..." keys
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("pinned"); // the text form; empty: none
    QTest::addColumn<int>("caCertificates");
    QTest::addColumn<QString>("problem"); // a part of it; empty: none

    const QString ca = tlsTest::serverCertificatePath();
    const QString other = QStringLiteral("A0:").repeated(32).chopped(1);
    QTest::newRow("nothing: TLS, the user is asked")
        << QStringList() << QVariantMap() << false << QString() << 0 << QString();
    QTest::newRow("pinned on the command line")
        << QStringList { "--pin-fingerprint", FingerprintDigits.toLower() } << QVariantMap() << false
        << Fingerprint << 0 << QString();
    QTest::newRow("pinned in the settings")
        << QStringList() << QVariantMap { { "telvora/tlsPinnedFingerprint", Fingerprint } } << false
        << Fingerprint << 0 << QString();
    QTest::newRow("the command line over the settings")
        << QStringList { "--pin-fingerprint", Fingerprint }
        << QVariantMap { { "telvora/tlsPinnedFingerprint", other },
                         { "telvora/plainProtocol", true } }
        << false << Fingerprint << 0 << QString();
    QTest::newRow("plain in the settings")
        << QStringList() << QVariantMap { { "telvora/plainProtocol", true } } << true << QString()
        << 0 << QString();
    QTest::newRow("plain on the command line over a pin in the settings")
        << QStringList { "--plain" } << QVariantMap { { "telvora/tlsPinnedFingerprint", other } }
        << true << QString() << 0 << QString();
    QTest::newRow("CA in the settings")
        << QStringList() << QVariantMap { { "telvora/tlsCaCertificate", ca } } << false
        << QString() << 1 << QString();
    // settings the client cannot use stop it: it must neither trust all nor ask
    QTest::newRow("a pin in the settings that is none")
        << QStringList() << QVariantMap { { "telvora/tlsPinnedFingerprint", "AB:CD" } } << false
        << QString() << 0
        << QStringLiteral("The pinned fingerprint \"AB:CD\" (setting telvora/tlsPinnedFingerprint) "
                          "is no SHA-256 fingerprint: no server can be trusted.");
    QTest::newRow("a CA in the settings without a certificate")
        << QStringList() << QVariantMap { { "telvora/tlsCaCertificate", notACertificate() } }
        << false << QString() << 0
        << QStringLiteral("(setting telvora/tlsCaCertificate) cannot be read: no server can be "
                          "trusted.");
}

// Whom the client trusts: the command line's choice, else the settings'.
void tst_telvoraClientOptions::trust()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, settings);
    QFETCH(bool, plain);
    QFETCH(QString, pinned);
    QFETCH(int, caCertificates);
    QFETCH(QString, problem);

    namespace Telvora = huxSettings::Telvora;
    huxSettingsManager *store = huxSettingsManager::instance();
    const QList<const huxSettings::Setting *> trustSettings {
        &Telvora::plainProtocol, &Telvora::tlsPinnedFingerprint, &Telvora::tlsCaCertificate
    };
    for (const huxSettings::Setting *setting : trustSettings)
        store->setValue(*setting, settings.value(setting->path(), setting->defaultValue()));

    const huxTelvoraClientOptions options = parse(arguments);
    QCOMPARE(options.plainProtocol, plain);
    QCOMPARE(huxTlsFingerprint::toText(options.pinnedFingerprint), pinned);
    QCOMPARE(options.caCertificates.size(), caCertificates);
    if (problem.isEmpty())
        QVERIFY2(options.trustProblem.isEmpty(), qPrintable(options.trustProblem));
    else
        QVERIFY2(options.trustProblem.contains(problem), qPrintable(options.trustProblem));

    for (const huxSettings::Setting *setting : trustSettings)
        store->setValue(*setting, setting->defaultValue());
}

void tst_telvoraClientOptions::usageListsAndExplainsEveryOption()
{
    const QString usage = huxTelvoraClientUsage::text();
    const int where = usage.indexOf(QLatin1String("\nWhere:\n"));
    QVERIFY(where > 0);
    const QString synopsis = usage.left(where);
    const QString explanations = usage.mid(where);

    QStringList accepted;
    for (const huxCommandLine::Option &option : huxTelvoraClientOptions::commandLineOptions()) {
        accepted << option.name;
        if (option.name == QLatin1String("-h")) // explained as another name of --help
            continue;
        // alone in its brackets, or one of the alternatives in them
        const QRegularExpression listed(QStringLiteral("(\\[|\\| )%1[ \\]]")
                                            .arg(QRegularExpression::escape(option.name)));
        QVERIFY2(synopsis.contains(listed), qPrintable(option.name));
        // each explanation begins with the options it explains
        const QRegularExpression explained(QStringLiteral("^(--[a-z-]+, )*(--[a-z-]+ and )?%1[ :,]")
                                               .arg(QRegularExpression::escape(option.name)),
                                           QRegularExpression::MultilineOption);
        QVERIFY2(explanations.contains(explained), qPrintable(option.name));
    }
    QVERIFY(explanations.contains(QLatin1String("(or -h, -help, /?)")));

    // and every option it names is one the program takes
    QRegularExpressionMatchIterator named =
        QRegularExpression(QStringLiteral("--[a-z-]+")).globalMatch(usage);
    while (named.hasNext()) {
        const QString name = named.next().captured();
        QVERIFY2(accepted.contains(name), qPrintable(name));
    }
}

void tst_telvoraClientOptions::admissionFileWithoutBroker_data()
{
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal"); // a part of it; empty: the program may start

    QTest::newRow("no broker, the owner's file") << true << true << 0600 << QString();
    QTest::newRow("no broker without a file")
        << true << false << 0600 << QStringLiteral("--no-broker needs --admission-file");
    QTest::newRow("no broker, a file others may read")
        << true << true << 0644 << QStringLiteral("may be used by others");
    QTest::newRow("a file with a broker")
        << false << true << 0600 << QStringLiteral("--admission-file goes with --no-broker");
}

// Without a broker the client presents the secret of its admission file, which
// must be as private as the secret.
void tst_telvoraClientOptions::admissionFileWithoutBroker()
{
    QFETCH(bool, bypass);
    QFETCH(bool, withFile);
    QFETCH(int, mode);
    QFETCH(QString, refusal);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("admission"));
    const QByteArray secretText = QByteArray("5e").repeated(32);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(secretText + '\n'), qint64(secretText.size() + 1));
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::Permissions(
        mode == 0600 ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                    | QFileDevice::ReadOther)));

    QStringList arguments { QStringLiteral("telvora-client") };
    if (bypass)
        arguments << QStringLiteral("--no-broker");
    if (withFile)
        arguments << QStringLiteral("--admission-file") << path;
    const QString given = huxTelvoraClientOptions::commandLineRefusal(arguments);
    if (refusal.isEmpty()) {
        QVERIFY2(given.isEmpty(), qPrintable(given));
        const huxTelvoraClientOptions options = parse(arguments.mid(1));
        QCOMPARE(options.admissionSecret, QByteArray::fromHex(secretText));
    } else {
        QVERIFY2(given.contains(refusal), qPrintable(given));
        // the refusal names the file at most, never the secret
        QVERIFY(!given.contains(QString::fromLatin1(secretText.left(8))));
    }
}

void tst_telvoraClientOptions::loginOptions_data()
{
    QTest::addColumn<QString>("arguments"); // {file}: the password file
    QTest::addColumn<QString>("file"); // "private", "shared", "link", "pipe", "empty", "crlf"
    QTest::addColumn<QString>("refusal"); // a part of it; empty: the program may start
    QTest::addColumn<QString>("password"); // read; "<null>": none given

    QTest::newRow("user and password file") << "--user jdoe --password-file {file}"
                                            << "private"
                                            << ""
                                            << "jdoe-pw";
    QTest::newRow("a password file ending in CR LF") << "--user jdoe --password-file {file}"
                                                     << "crlf"
                                                     << ""
                                                     << "jdoe-pw";
    QTest::newRow("an empty password file: an empty password")
        << "--user jdoe --password-file {file}"
        << "empty"
        << ""
        << "";
    QTest::newRow("a user alone: the dialog asks for the password") << "--user jdoe"
                                                                    << "private"
                                                                    << ""
                                                                    << "<null>";
    QTest::newRow("a password file without a user") << "--password-file {file}"
                                                    << "private"
                                                    << "--password-file goes with --user"
                                                    << "";
    QTest::newRow("an empty user") << "--user  --no-dialog"
                                   << "private"
                                   << "--user needs the user name"
                                   << "";
    QTest::newRow("a user repeated, the second empty") << "--user jdoe --user"
                                                       << "private"
                                                       << "--user needs the user name"
                                                       << "";
    QTest::newRow("a file others may read") << "--user jdoe --password-file {file}"
                                            << "shared"
                                            << "may be used by others"
                                            << "";
    QTest::newRow("a link to the file") << "--user jdoe --password-file {file}"
                                        << "link"
                                        << "cannot be opened"
                                        << "";
    QTest::newRow("a named pipe") << "--user jdoe --password-file {file}"
                                  << "pipe"
                                  << "is no regular file"
                                  << "";
    QTest::newRow("without a broker")
        << "--no-broker --user jdoe --password-file {file}"
        << "private"
        << "--user and --password-file are for a broker that asks for a login"
        << "";
}

// The login for a broker: the user name as given, the password from a file
// as private as an admission file, on its first line.
void tst_telvoraClientOptions::loginOptions()
{
    QFETCH(QString, arguments);
    QFETCH(QString, file);
    QFETCH(QString, refusal);
    QFETCH(QString, password);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("jdoe.pw"));
    QString path = target;
    if (file == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
    } else {
        QFile written(target);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(file == QLatin1String("empty")      ? QByteArray()
                          : file == QLatin1String("crlf") ? QByteArray("jdoe-pw\r\nsecond line")
                                                          : QByteArray("jdoe-pw\n"));
        written.close();
        QVERIFY(written.setPermissions(file == QLatin1String("shared")
                                           ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadOther
                                           : QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (file == QLatin1String("link")) {
        path = folder.filePath(QStringLiteral("link.pw"));
        QVERIFY(QFile::link(target, path));
    }

    QStringList commandLine { QStringLiteral("telvora-client") };
    for (const QString &word : arguments.split(QLatin1Char(' ')))
        commandLine << (word == QLatin1String("{file}") ? path : word);
    commandLine.removeAll(QString());
    if (arguments.contains(QLatin1String("--user  ")))
        commandLine.insert(commandLine.indexOf(QStringLiteral("--user")) + 1, QString());
    const QString given = huxTelvoraClientOptions::commandLineRefusal(commandLine);
    if (!refusal.isEmpty()) {
        QVERIFY2(given.contains(refusal), qPrintable(given));
        QVERIFY(!given.contains(QLatin1String("jdoe-pw")));
        return;
    }
    QVERIFY2(given.isEmpty(), qPrintable(given));
    const huxTelvoraClientOptions options = parse(commandLine.mid(1));
    QCOMPARE(options.userName, QStringLiteral("jdoe"));
    if (password == QLatin1String("<null>")) {
        QVERIFY(options.password.isNull());
    } else {
        QCOMPARE(options.password, password);
        QVERIFY(!options.password.isNull());
    }
}

QTEST_GUILESS_MAIN(tst_telvoraClientOptions)
#include "tst_telvoraClientOptions.moc"
