#include "huxTelvoraClientOptions.h"

#include "huxAdmissionSecret.h"
#include "huxBrokerQuery.h"
#include "huxClientScreen.h"
#include "huxCommandLine.h"
#include "huxLogText.h"
#include "huxPrivateFile.h"
#include "huxSettingsManager.h"
#include "huxAdmissionSecret.h"
#include "huxTlsFingerprint.h"
#include "huxVideoDecoderWorker.h"
#include "telvoraClientProgramLogging.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int BypassPort = 2534;
constexpr int FallbackBandwidth = 20000;
constexpr int HighestPort = 65535;
constexpr int MaxSizeSide = huxVideoDecoderWorker::LargestFrameSide;
const QSize InvalidSize(-1, -1);

// The value given with the first "--option"; fallback when the option is
// absent or given last without a value.
QString optionValue(const huxCommandLine::Parser &commandLine, const QString &option,
                    const QString &fallback = QString())
{
    const QString value = commandLine.firstValue(option);
    return value.isNull() ? fallback : value;
}

bool hasOption(const huxCommandLine::Parser &commandLine, const char *option)
{
    return commandLine.isSet(QLatin1String(option));
}

/*!
 * Every value given with option, in the order given, and an empty one for
 * each occurrence without its value (given last, or before another option).
 * The program takes an option's first value, but checks them all: a bad
 * value is refused wherever it stands, also after a good one.
 */
QStringList givenValues(const huxCommandLine::Parser &commandLine, const QString &option)
{
    QStringList values = commandLine.values(option);
    for (int missing = commandLine.occurrences(option) - values.size(); missing > 0; --missing)
        values << QStringLiteral("");
    return values;
}

int positiveNumber(const QString &text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber && number > 0 ? number : 0;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("huxTelvoraClientOptions", text);
}

/*!
 * A value the program cannot use for a size, a rate or a resolution: the
 * option, what was given and what it takes. Such values are refused, never
 * replaced by a default: a mistyped one would give another session than asked.
 */
QString badValueText(const QString &option, const QString &given, const QString &takes)
{
    return translated("The value %1 for %2 cannot be used: %2 takes %3.")
        .arg(huxLogText::quoted(given), option, takes);
}

QString sizeTakes()
{
    return translated("a width and a height from 1 to %1, as in 1280x720").arg(MaxSizeSide);
}

QString wholeNumberTakes()
{
    return translated("a whole number above 0");
}

QString dpiTakes()
{
    return translated("a number above 0, as in 96 or 120.5");
}

//! A resolution in dots per inch: above 0 and finite; 0 when the text is none.
double parseDpi(const QString &text)
{
    bool isNumber = false;
    const double dpi = text.toDouble(&isNumber);
    return isNumber && dpi > 0 && qIsFinite(dpi) ? dpi : 0;
}

// The values an option takes, by name, in the order the usage gives them.
using Choices = QList<QPair<QString, int>>;

const Choices &decoderChoices()
{
    static const Choices choices { { QStringLiteral("intel"), huxVideoDecoderWorker::IntelDecoder },
                                   { QStringLiteral("cuda"), huxVideoDecoderWorker::CudaDecoder },
                                   { QStringLiteral("image"),
                                     huxVideoDecoderWorker::ImageDecoder } };
    return choices;
}

const Choices &accelerationChoices()
{
    static const Choices choices { { QStringLiteral("sw"), 0 },
                                   { QStringLiteral("hw"), 1 },
                                   { QStringLiteral("auto"), 2 } };
    return choices;
}

enum Device { Desktop, Tablet };

const Choices &deviceChoices()
{
    static const Choices choices { { QStringLiteral("desktop"), Desktop },
                                   { QStringLiteral("tablet"), Tablet } };
    return choices;
}

//! The number of the value given with option; fallback when it is absent or none of the choices.
int choice(const huxCommandLine::Parser &commandLine, const QString &option, const Choices &choices,
           int fallback)
{
    const QString given = optionValue(commandLine, option);
    for (const auto &entry : choices) {
        if (entry.first == given)
            return entry.second;
    }
    return fallback;
}

//! Why a value given with option is none of the choices; empty when each is one, or none is given.
QString choiceRefusal(const huxCommandLine::Parser &commandLine, const QString &option,
                      const Choices &choices)
{
    QStringList names;
    for (const auto &entry : choices)
        names << entry.first;
    for (const QString &given : givenValues(commandLine, option)) {
        if (!names.contains(given))
            return QCoreApplication::translate("huxTelvoraClientOptions",
                                               "Unknown value %1 for %2: the values are %3.")
                .arg(huxLogText::quoted(given), option, names.join(QStringLiteral(", ")));
    }
    return QString();
}

// The options QGuiApplication and QApplication read and take out of the command
// line themselves (one or two dashes), among them the -session an X session
// manager adds; the program never lists them as its own.
QList<huxCommandLine::Option> applicationFrameworkOptions()
{
    QList<huxCommandLine::Option> options;
    for (const char *name : { "reverse", "widgetcount", "nograb", "dograb", "sync" })
        options.append(huxCommandLine::Option::switchOption(QLatin1String(name)));
    for (const char *name :
         { "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
           "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet",
           "name", "title", "visual", "qmljsdebugger" })
        options.append(
            huxCommandLine::Option::valueOption(QLatin1String(name), QStringLiteral("value")));
    return options;
}

// Why the words of the command line are not all options the program reads,
// and values where they belong; empty when they are.
QString unknownWordsRefusal(const huxCommandLine::Parser &commandLine,
                            const QList<huxCommandLine::Option> &known)
{
    if (!commandLine.unknownOptions().isEmpty()) {
        QStringList names;
        for (const huxCommandLine::Option &option : known)
            names << option.name;
        return QCoreApplication::translate(
                   "huxTelvoraClientOptions",
                   "Unknown option %1: the options are %2 (--help explains them).")
            .arg(huxLogText::quoted(commandLine.unknownOptions().constFirst()),
                 names.join(QStringLiteral(", ")));
    }
    if (!commandLine.positionalArguments().isEmpty())
        return QCoreApplication::translate(
                   "huxTelvoraClientOptions",
                   "Unexpected argument %1: a value follows its option, as in --decoder "
                   "image.")
            .arg(huxLogText::quoted(commandLine.positionalArguments().constFirst()));
    return QString();
}

//! The session id given with "--join"; empty when missing (an option after it is no id).
QString givenJoinSessionId(const huxCommandLine::Parser &commandLine)
{
    const QString id = optionValue(commandLine, QStringLiteral("--join"));
    return id.startsWith(QLatin1Char('-')) ? QString() : id;
}

// The frame rate, above 0: a rate of 0 would have the server divide by it.
int frameRate(const huxCommandLine::Parser &commandLine)
{
    const huxSettings::Setting &setting = huxSettings::Telvora::framesPerSecond;
    if (const int rate = positiveNumber(optionValue(commandLine, QStringLiteral("--fps"))))
        return rate;
    if (const int rate = positiveNumber(huxSettingsManager::instance()->valueAsString(setting)))
        return rate;
    return setting.defaultValue().toInt();
}

int bandwidthKiloBits(const huxCommandLine::Parser &commandLine)
{
    if (const int kiloBits =
            positiveNumber(optionValue(commandLine, QStringLiteral("--bandwidth"))))
        return kiloBits;
    const int stored = positiveNumber(
        huxSettingsManager::instance()->valueAsString(huxSettings::Telvora::bandwidth));
    return stored > 0 ? stored : FallbackBandwidth;
}

// A port given as text: false for anything but a whole number in 1..65535.
bool parsePort(const QString &text, int *port)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber, 10);
    if (!isNumber || number < 1 || number > HighestPort)
        return false;
    *port = number;
    return true;
}

QString badPortText(const QString &text, const QString &where)
{
    return QCoreApplication::translate("huxTelvoraClientOptions",
                                       "The port %1 given %2 is not a port: a port is a "
                                       "whole number from 1 to %3.")
        .arg(huxLogText::quoted(text), where)
        .arg(HighestPort);
}

// The secret of an admission file; empty, and *error says why, when the file cannot be used.
QByteArray admissionSecretFrom(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        *error = QCoreApplication::translate(
            "huxTelvoraClientOptions",
            "--no-broker needs --admission-file: without a broker, the session server admits "
            "only a client that presents one of its secrets.");
        return QByteArray();
    }
    const QList<QByteArray> secrets = huxAdmissionSecret::readFile(path, error);
    return secrets.value(0);
}

// The secret of "--admission-file"; empty, and *error says why, when the file cannot be used.
QByteArray admissionSecret(const huxCommandLine::Parser &commandLine, QString *error)
{
    return admissionSecretFrom(optionValue(commandLine, QStringLiteral("--admission-file")), error);
}

// Why the admission options cannot be used; empty when they can.
QString admissionRefusal(const huxCommandLine::Parser &commandLine)
{
    const bool bypass = hasOption(commandLine, "--no-broker");
    if (!bypass) {
        if (hasOption(commandLine, "--admission-file"))
            return QCoreApplication::translate(
                "huxTelvoraClientOptions",
                "--admission-file goes with --no-broker: a broker hands the client its secret.");
        return QString();
    }
    QStringList paths = givenValues(commandLine, QStringLiteral("--admission-file"));
    if (paths.isEmpty())
        paths << QString();
    for (const QString &path : qAsConst(paths)) {
        QString error;
        if (admissionSecretFrom(path, &error).isEmpty())
            return error;
    }
    return QString();
}

// The certificates of a CA file; empty when it holds none (or cannot be read).
QList<QSslCertificate> caCertificatesFrom(const QString &path)
{
    QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    certificates.removeAll(QSslCertificate());
    return certificates;
}

// Why the trust options cannot be used; empty when they can.
QString trustRefusal(const huxCommandLine::Parser &commandLine)
{
    QStringList reasons;
    for (const QString &pin : givenValues(commandLine, QStringLiteral("--pin-fingerprint"))) {
        if (huxTlsFingerprint::fromText(pin).isEmpty())
            reasons << QCoreApplication::translate("huxTelvoraClientOptions",
                                                   "--pin-fingerprint %1 is no SHA-256 "
                                                   "fingerprint: it takes 64 hexadecimal "
                                                   "digits, in pairs joined by colons or not.")
                           .arg(huxLogText::quoted(pin));
    }
    for (const QString &ca : givenValues(commandLine, QStringLiteral("--ca-certificate"))) {
        if (caCertificatesFrom(ca).isEmpty())
            reasons << QCoreApplication::translate("huxTelvoraClientOptions",
                                                   "--ca-certificate %1 is no readable file of "
                                                   "certificates in PEM.")
                           .arg(huxLogText::quoted(ca));
    }
    if (hasOption(commandLine, "--plain")
        && (hasOption(commandLine, "--pin-fingerprint") || hasOption(commandLine, "--ca-certificate")))
        reasons << QCoreApplication::translate(
            "huxTelvoraClientOptions",
            "--plain checks no certificate: it does not go with --pin-fingerprint or "
            "--ca-certificate.");
    // one line, as every refusal: the first reason found
    return reasons.value(0);
}

// The password of a password file: null, and *error says why, when the
// file cannot be used (the same rules as an admission file's).
QString loginPasswordFrom(const QString &path, QString *error)
{
    QString why;
    const QString password = huxPrivateFile::readPassword(path, &why);
    if (password.isNull())
        *error = translated("The password file is refused: %1").arg(why);
    return password;
}

// The password of "--password-file"; null, and *error says why, when the file cannot be used.
QString loginPassword(const huxCommandLine::Parser &commandLine, QString *error)
{
    return loginPasswordFrom(optionValue(commandLine, QStringLiteral("--password-file")), error);
}

// Why the login options cannot be used; empty when they can.
QString loginRefusal(const huxCommandLine::Parser &commandLine)
{
    const bool user = hasOption(commandLine, "--user");
    const bool passwordFile = hasOption(commandLine, "--password-file");
    if (!user && !passwordFile)
        return QString();
    if (hasOption(commandLine, "--no-broker"))
        return translated("--user and --password-file are for a broker that asks for a login; "
                          "--no-broker reaches no broker.");
    for (const QString &userName : givenValues(commandLine, QStringLiteral("--user"))) {
        if (userName.trimmed().isEmpty())
            return translated(
                "--user needs the user name to log in with, for example --user jdoe.");
    }
    if (!passwordFile)
        return QString();
    if (!user)
        return translated("--password-file goes with --user: it holds that user's password.");
    for (const QString &path : givenValues(commandLine, QStringLiteral("--password-file"))) {
        QString error;
        if (loginPasswordFrom(path, &error).isNull())
            return error;
    }
    return QString();
}

// The steps of fromArguments, in the order it takes them.

void readBroker(const huxCommandLine::Parser &commandLine, const QString &systemBrokerHost,
                huxTelvoraClientOptions &options)
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    options.bypassBroker = hasOption(commandLine, "--no-broker");
    if (options.bypassBroker) {
        QString error;
        options.admissionSecret = admissionSecret(commandLine, &error);
    }

    options.userName = optionValue(commandLine, QStringLiteral("--user")).trimmed();
    if (hasOption(commandLine, "--password-file")) {
        QString error;
        options.password = loginPassword(commandLine, &error);
    }

    options.brokerHost = settings->valueAsString(huxSettings::Telvora::brokerHost);
    if (!systemBrokerHost.isEmpty()) {
        options.brokerHost = systemBrokerHost;
        qCDebug(lcTelvoraClient) << "using registry value for broker address:" << systemBrokerHost;
    }
    const QString hostName = optionValue(commandLine, QStringLiteral("--hostname"));
    if (!hostName.isEmpty())
        options.brokerHost = hostName;

    options.brokerPort =
        options.bypassBroker ? BypassPort : settings->valueAsInt(huxSettings::Telvora::brokerPort);
    int port = 0;
    if (parsePort(optionValue(commandLine, QStringLiteral("--port")), &port))
        options.brokerPort = port;
}

// The command line's choice, else the settings': the plain protocol, a CA,
// a pinned fingerprint; what the user accepted before is the controller's.
void readTrust(const huxCommandLine::Parser &commandLine, huxTelvoraClientOptions &options)
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    const bool given = hasOption(commandLine, "--plain")
        || hasOption(commandLine, "--ca-certificate") || hasOption(commandLine, "--pin-fingerprint");
    options.plainProtocol = given ? hasOption(commandLine, "--plain")
                                  : settings->valueAsBool(huxSettings::Telvora::plainProtocol);
    if (options.plainProtocol)
        return;
    const QString caPath = given
        ? optionValue(commandLine, QStringLiteral("--ca-certificate"))
        : settings->valueAsString(huxSettings::Telvora::tlsCaCertificate).trimmed();
    if (!caPath.isEmpty()) {
        options.caCertificates = caCertificatesFrom(caPath);
        if (options.caCertificates.isEmpty())
            options.trustProblem = QCoreApplication::translate(
                                       "huxTelvoraClientOptions",
                                       "The site's CA certificate %1 (setting %2) cannot be read: "
                                       "no server can be trusted.")
                                       .arg(huxLogText::quoted(caPath),
                                            huxSettings::Telvora::tlsCaCertificate.path());
    }
    const QString pin = given
        ? optionValue(commandLine, QStringLiteral("--pin-fingerprint"))
        : settings->valueAsString(huxSettings::Telvora::tlsPinnedFingerprint).trimmed();
    if (!pin.isEmpty()) {
        options.pinnedFingerprint = huxTlsFingerprint::fromText(pin);
        if (options.pinnedFingerprint.isEmpty())
            options.trustProblem = QCoreApplication::translate(
                                       "huxTelvoraClientOptions",
                                       "The pinned fingerprint %1 (setting %2) is no SHA-256 "
                                       "fingerprint: no server can be trusted.")
                                       .arg(huxLogText::quoted(pin),
                                            huxSettings::Telvora::tlsPinnedFingerprint.path());
    }
}

void readDecoder(const huxCommandLine::Parser &commandLine, huxTelvoraClientOptions &options)
{
    options.decoderType = choice(commandLine, QStringLiteral("--decoder"), decoderChoices(),
                                 huxVideoDecoderWorker::IntelDecoder);
    options.accelerationType =
        choice(commandLine, QStringLiteral("--accel"), accelerationChoices(), 2);
    // the decoder worker logs the decoder really used, which the frames decide
    qCDebug(lcTelvoraClient) << "decoder chosen:"
                             << huxVideoDecoderWorker::decoderString(options.decoderType);
}

void readRates(const huxCommandLine::Parser &commandLine, huxTelvoraClientOptions &options)
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    options.maxFrameRate = frameRate(commandLine);
    options.fixedFrameRate = hasOption(commandLine, "--fixed-fps")
        || settings->valueAsBool(huxSettings::Telvora::isFixedFramePerSecond);
    options.bandwidth = bandwidthKiloBits(commandLine);
    options.fixedBandwidth = hasOption(commandLine, "--fixed-bandwidth")
        || settings->valueAsBool(huxSettings::Telvora::isFixedBandwidth);
}

// In device pixels: the screen's own, unless "--screen-size" gives one.
QSize clientScreenSize(const huxCommandLine::Parser &commandLine, const huxClientScreen &screen)
{
    const qreal ratio = screen.devicePixelRatio;
    const QSize screenSize(qRound(screen.geometry.width() * ratio),
                           qRound(screen.geometry.height() * ratio));
    return huxTelvoraClientOptions::parseSize(
        optionValue(commandLine, QStringLiteral("--screen-size")), screenSize);
}

// "--size"; without it 0.7 of the client's screen.
QSize clientSize(const huxCommandLine::Parser &commandLine, const QSize &clientScreenSize)
{
    const QSize sevenTenths(int(clientScreenSize.width() * 0.7),
                            int(clientScreenSize.height() * 0.7));
    return huxTelvoraClientOptions::parseSize(optionValue(commandLine, QStringLiteral("--size")),
                                              sevenTenths);
}

double clientDpi(const huxCommandLine::Parser &commandLine, const huxClientScreen &screen)
{
    if (const double dpi = parseDpi(optionValue(commandLine, QStringLiteral("--dpi"))))
        return dpi;
    return screen.logicalDpiX * screen.devicePixelRatio;
}

void readSizes(const huxCommandLine::Parser &commandLine, const huxClientScreen &screen,
               huxTelvoraClientOptions &options)
{
    options.clientScreenSize = clientScreenSize(commandLine, screen);
    options.clientSize = clientSize(commandLine, options.clientScreenSize);
    options.clientDpi = clientDpi(commandLine, screen);
}

void readView(const huxCommandLine::Parser &commandLine, huxTelvoraClientOptions &options)
{
    options.direct3D = hasOption(commandLine, "--directx");
    const int device = choice(commandLine, QStringLiteral("--device"), deviceChoices(), Desktop);
    options.clientType = device == Tablet ? QStringLiteral("telvora-server-tablet")
                                          : QStringLiteral("telvora-server-desktop");
}

// How the program starts: the window mode, the update check, the dialog and
// the session to join.
void readStart(const huxCommandLine::Parser &commandLine, huxTelvoraClientOptions &options)
{
    options.fullScreen = hasOption(commandLine, "--fullscreen");
    options.updateCheck = !hasOption(commandLine, "--no-update-check");
    options.dialogMode = !hasOption(commandLine, "--no-dialog");

    options.joinsSession = hasOption(commandLine, "--join");
    if (options.joinsSession)
        options.joinSessionId = givenJoinSessionId(commandLine);
}

void readFrameworkParameters(const huxCommandLine::Parser &commandLine,
                             huxTelvoraClientOptions &options)
{
    namespace opt = huxCommandLine::opt;
    for (const QString &option : { opt::patientId(), opt::studyUid(), opt::seriesUid(),
                                   opt::displayList(), opt::redirectAnnotationsToFile() }) {
        const QString value = optionValue(commandLine, option);
        if (!value.isEmpty())
            options.frameworkParameters.append({ option.mid(2), value });
    }
}

// A "--query" address connects at once; its broker host and port win over
// every other source, its other items go to the session as they are.
void readQuery(const huxCommandLine::Parser &commandLine, huxTelvoraClientOptions &options)
{
    const QString query = optionValue(commandLine, QStringLiteral("--query"));
    if (query.isEmpty())
        return;
    options.dialogMode = false;
    const QUrl url(query, QUrl::TolerantMode);
    const QList<huxTelvoraClientOptions::Parameter> items =
        QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const huxBrokerQuery broker = huxBrokerQuery::read(items);
    if (!broker.host.isEmpty())
        options.brokerHost = broker.host;
    if (broker.port > 0)
        options.brokerPort = broker.port;
    options.queryItems = broker.otherItems;
}

// Why a size, rate or resolution given on the command line cannot be used;
// empty when each is absent or usable. An option given last, without its
// value, counts as given with an empty one.
QStringList valueRefusals(const huxCommandLine::Parser &commandLine)
{
    QStringList reasons;
    for (const QString &option : { QStringLiteral("--size"), QStringLiteral("--screen-size") }) {
        for (const QString &text : givenValues(commandLine, option)) {
            if (huxTelvoraClientOptions::parseSize(text, InvalidSize) == InvalidSize)
                reasons << badValueText(option, text, sizeTakes());
        }
    }
    for (const QString &option : { QStringLiteral("--fps"), QStringLiteral("--bandwidth") }) {
        for (const QString &text : givenValues(commandLine, option)) {
            if (positiveNumber(text) == 0)
                reasons << badValueText(option, text, wholeNumberTakes());
        }
    }
    for (const QString &text : givenValues(commandLine, QStringLiteral("--dpi"))) {
        if (parseDpi(text) == 0)
            reasons << badValueText(QStringLiteral("--dpi"), text, dpiTakes());
    }
    return reasons;
}

// Why the broker's address given on the command line cannot be used; empty
// when it can. An empty host would be no host at all: the client would go
// to the one of the settings instead, which nobody asked for.
QStringList brokerAddressRefusals(const huxCommandLine::Parser &commandLine)
{
    QStringList reasons;
    for (const QString &host : givenValues(commandLine, QStringLiteral("--hostname"))) {
        if (host.trimmed().isEmpty())
            reasons << translated("--hostname needs the name or address of the broker's host, "
                                  "as in --hostname broker.example.org; %1 names none.")
                           .arg(huxLogText::quoted(host));
    }
    // a port that is no port would only fail later, as a socket error
    for (const QString &portText : givenValues(commandLine, QStringLiteral("--port"))) {
        int port = 0;
        if (!parsePort(portText, &port))
            reasons << badPortText(portText, QStringLiteral("with --port"));
    }
    const QString portKey = huxSettings::Telvora::brokerPort.key();
    for (const QString &query : givenValues(commandLine, QStringLiteral("--query"))) {
        const QUrlQuery items(QUrl(query, QUrl::TolerantMode));
        for (const QString &value : items.allQueryItemValues(portKey, QUrl::FullyDecoded)) {
            int port = 0;
            if (!parsePort(value, &port))
                reasons << badPortText(value, QStringLiteral("as %1 in --query").arg(portKey));
        }
    }
    return reasons;
}

} // namespace

QList<huxCommandLine::Option> huxTelvoraClientOptions::commandLineOptions()
{
    using huxCommandLine::Option;
    namespace opt = huxCommandLine::opt;
    const auto on = [](const char *name) {
        return Option::switchOption(QLatin1String(name));
    };
    const auto valued = [](const QString &name) {
        return Option::valueOption(name, QStringLiteral("value"));
    };
    // in the order of the usage text
    return {
        on("--no-broker"),
        valued(QStringLiteral("--admission-file")),
        valued(QStringLiteral("--user")),
        valued(QStringLiteral("--password-file")),
        valued(QStringLiteral("--hostname")),
        valued(QStringLiteral("--port")),
        on("--plain"),
        valued(QStringLiteral("--ca-certificate")),
        valued(QStringLiteral("--pin-fingerprint")),
        valued(QStringLiteral("--device")),
        valued(QStringLiteral("--decoder")),
        valued(QStringLiteral("--accel")),
        on("--directx"),
        valued(QStringLiteral("--size")),
        valued(QStringLiteral("--dpi")),
        valued(QStringLiteral("--screen-size")),
        valued(QStringLiteral("--fps")),
        on("--fixed-fps"),
        valued(QStringLiteral("--bandwidth")),
        on("--fixed-bandwidth"),
        Option::switchOption(opt::noAppCheck()),
        valued(opt::patientId()),
        valued(opt::studyUid()),
        valued(opt::seriesUid()),
        valued(opt::displayList()),
        valued(opt::redirectAnnotationsToFile()),
        valued(opt::roomId()),
        on("--fullscreen"),
        valued(QStringLiteral("--join")),
        valued(QStringLiteral("--query")),
        on("--no-dialog"),
        on("--no-update-check"),
        on("--help"),
        on("-h"),
    };
}

QSize huxTelvoraClientOptions::parseSize(const QString &text, const QSize &fallback)
{
    const QStringList sides = text.split(QLatin1Char('x'));
    if (sides.size() != 2)
        return fallback;
    bool widthOk = false;
    bool heightOk = false;
    const int width = sides.at(0).toInt(&widthOk, 10);
    const int height = sides.at(1).toInt(&heightOk, 10);
    if (!widthOk || !heightOk || width < 1 || width > MaxSizeSide || height < 1
        || height > MaxSizeSide)
        return fallback;
    return QSize(width, height);
}

huxTelvoraClientOptions huxTelvoraClientOptions::fromArguments(const QStringList &arguments,
                                                               const huxClientScreen &screen,
                                                               const QString &systemBrokerHost)
{
    huxTelvoraClientOptions options;
    const huxCommandLine::Parser commandLine(arguments, commandLineOptions(),
                                             huxCommandLine::FrameworkOptions::ProgramListed);
    readBroker(commandLine, systemBrokerHost, options);
    readTrust(commandLine, options);
    readDecoder(commandLine, options);
    readRates(commandLine, options);
    readSizes(commandLine, screen, options);
    readView(commandLine, options);
    readStart(commandLine, options);
    readFrameworkParameters(commandLine, options);
    readQuery(commandLine, options);
    return options;
}

QString huxTelvoraClientOptions::commandLineRefusal(const QStringList &arguments)
{
    const QList<huxCommandLine::Option> known = commandLineOptions();
    // the framework's options the program does not read are refused like any unknown one
    const huxCommandLine::Parser commandLine(arguments, known + applicationFrameworkOptions(),
                                             huxCommandLine::FrameworkOptions::ProgramListed);
    QStringList reasons { unknownWordsRefusal(commandLine, known) };

    reasons << brokerAddressRefusals(commandLine);
    reasons << valueRefusals(commandLine);
    reasons << loginRefusal(commandLine);
    reasons << admissionRefusal(commandLine);
    reasons << trustRefusal(commandLine);

    reasons << choiceRefusal(commandLine, QStringLiteral("--decoder"), decoderChoices())
            << choiceRefusal(commandLine, QStringLiteral("--accel"), accelerationChoices())
            << choiceRefusal(commandLine, QStringLiteral("--device"), deviceChoices());

    for (const QString &id : givenValues(commandLine, QStringLiteral("--join"))) {
        // an option after it is no id
        if (id.isEmpty() || id.startsWith(QLatin1Char('-')))
            reasons << QCoreApplication::translate(
                "huxTelvoraClientOptions",
                "--join needs the id of the session to join, for example --join 12345678.");
    }

    // the first reason found is the one given
    reasons.removeAll(QString());
    return reasons.value(0);
}
