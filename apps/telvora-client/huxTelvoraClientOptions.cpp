#include "huxTelvoraClientOptions.h"

#include "huxApplication.h"
#include "huxBrokerQuery.h"
#include "huxClientScreen.h"
#include "huxCommandLine.h"
#include "huxSettingsManager.h"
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

// The value after the first "--option" among the arguments after the program; else fallback.
QString optionValue(const QStringList &arguments, const QString &option, const QString &fallback)
{
    return huxApplication::argumentsValue(arguments, option, fallback);
}

bool hasOption(const QStringList &arguments, const char *option)
{
    return huxApplication::argumentsContain(arguments, QLatin1String(option));
}

int positiveNumber(const QString &text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber && number > 0 ? number : 0;
}

int decoderTypeFromName(const QString &name)
{
    if (name == QLatin1String("cuda"))
        return huxVideoDecoderWorker::CudaDecoder;
    if (name == QLatin1String("image"))
        return huxVideoDecoderWorker::ImageDecoder;
    return huxVideoDecoderWorker::IntelDecoder;
}

int accelerationTypeFromName(const QString &name)
{
    if (name == QLatin1String("sw"))
        return 0;
    if (name == QLatin1String("hw"))
        return 1;
    return 2;
}

// The frame rate, above 0: a rate of 0 would have the server divide by it.
int frameRate(const QStringList &arguments)
{
    const huxSettings::Setting &setting = huxSettings::Telvora::framesPerSecond;
    const QString given = optionValue(arguments, QStringLiteral("--fps"), QString());
    if (const int rate = positiveNumber(given))
        return rate;
    if (!given.isNull())
        qCWarning(lcTelvoraClient) << "Bad fps argument" << given << "using default.";
    if (const int rate = positiveNumber(huxSettingsManager::instance()->valueAsString(setting)))
        return rate;
    return setting.defaultValue().toInt();
}

int bandwidthKiloBits(const QStringList &arguments)
{
    const QString stored =
        huxSettingsManager::instance()->valueAsString(huxSettings::Telvora::bandwidth);
    const int kiloBits = optionValue(arguments, QStringLiteral("--bandwidth"), stored).toInt();
    return kiloBits > 0 ? kiloBits : FallbackBandwidth;
}

// A port given as text: false for anything but a whole number in 0..65535.
bool parsePort(const QString &text, int *port)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber, 10);
    if (!isNumber || number < 0 || number > HighestPort)
        return false;
    *port = number;
    return true;
}

QString badPortText(const QString &text, const QString &where)
{
    return QCoreApplication::translate("huxTelvoraClientOptions",
                                       "The port \"%1\" given %2 is not a port: a port is a "
                                       "whole number from 1 to %3.")
        .arg(text, where)
        .arg(HighestPort);
}

} // namespace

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
    huxSettingsManager *settings = huxSettingsManager::instance();
    namespace Telvora = huxSettings::Telvora;
    huxTelvoraClientOptions options;

    options.bypassBroker = hasOption(arguments, "--no-broker");

    options.brokerHost = settings->valueAsString(Telvora::brokerHost);
    if (!systemBrokerHost.isEmpty()) {
        options.brokerHost = systemBrokerHost;
        qCDebug(lcTelvoraClient) << "using registry value for broker address:" << systemBrokerHost;
    }
    const QString hostName = optionValue(arguments, QStringLiteral("--hostname"), QString());
    if (!hostName.isEmpty())
        options.brokerHost = hostName;

    options.brokerPort =
        options.bypassBroker ? BypassPort : settings->valueAsInt(Telvora::brokerPort);
    // 0 keeps the default; a port that is no port would only fail later, as a socket error
    const QString portText = optionValue(arguments, QStringLiteral("--port"), QString());
    int port = 0;
    if (!portText.isNull() && !parsePort(portText, &port))
        options.refusal = badPortText(portText, QStringLiteral("with --port"));
    else if (port != 0)
        options.brokerPort = port;

    options.decoderType = decoderTypeFromName(
        optionValue(arguments, QStringLiteral("--decoder"), QStringLiteral("intel")));
    options.accelerationType = accelerationTypeFromName(
        optionValue(arguments, QStringLiteral("--accel"), QStringLiteral("auto")));
    qCDebug(lcTelvoraClient) << "using decoder:"
                             << huxVideoDecoderWorker::decoderString(options.decoderType);

    options.maxFrameRate = frameRate(arguments);
    options.fixedFrameRate = hasOption(arguments, "--fixed-fps")
        || settings->valueAsBool(Telvora::isFixedFramePerSecond);
    options.bandwidth = bandwidthKiloBits(arguments);
    options.fixedBandwidth = hasOption(arguments, "--fixed-bandwidth")
        || settings->valueAsBool(Telvora::isFixedBandwidth);

    const qreal ratio = screen.devicePixelRatio;
    options.clientScreenSize =
        QSize(qRound(screen.geometry.width() * ratio), qRound(screen.geometry.height() * ratio));
    const QString screenSizeText =
        huxApplication::argumentsValue(arguments, QStringLiteral("--screen-size"));
    if (!screenSizeText.isEmpty()) {
        const QSize size = parseSize(screenSizeText, InvalidSize);
        if (size == InvalidSize)
            qCWarning(lcTelvoraClient)
                << "Bad screenSize argument" << screenSizeText << "using default.";
        else
            options.clientScreenSize = size;
    }

    const QString sizeText = huxApplication::argumentsValue(arguments, QStringLiteral("--size"));
    if (sizeText.isEmpty()) {
        options.clientSize = QSize(int(options.clientScreenSize.width() * 0.7),
                                   int(options.clientScreenSize.height() * 0.7));
    } else {
        options.clientSize = parseSize(sizeText, InvalidSize);
        if (options.clientSize == InvalidSize) {
            qCWarning(lcTelvoraClient) << "Bad size argument" << sizeText << "using default.";
            options.clientSize = screen.geometry.size();
        }
    }

    options.clientDpi = screen.logicalDpiX * ratio;
    const QString dpiText = huxApplication::argumentsValue(arguments, QStringLiteral("--dpi"));
    if (!dpiText.isEmpty()) {
        const double dpi = dpiText.toDouble();
        if (dpi > 0)
            options.clientDpi = dpi;
        else
            qCWarning(lcTelvoraClient) << "Bad dpi argument" << dpiText << "using default.";
    }

    options.direct3D = hasOption(arguments, "--directx");
    options.clientType =
        optionValue(arguments, QStringLiteral("--device"), QString()) == QLatin1String("tablet")
        ? QStringLiteral("telvora-server-tablet")
        : QStringLiteral("telvora-server-desktop");

    options.fullScreen = hasOption(arguments, "--fullscreen");
    options.updateCheck = !hasOption(arguments, "--no-update-check");
    options.dialogMode = !hasOption(arguments, "--no-dialog");

    options.joinsSession = hasOption(arguments, "--join");
    if (options.joinsSession) {
        options.joinSessionId = huxApplication::argumentsValue(arguments, QStringLiteral("--join"));
        // an option after "--join" is no session id
        if (options.joinSessionId.startsWith(QLatin1Char('-')))
            options.joinSessionId.clear();
        if (options.joinSessionId.isEmpty())
            options.refusal = QCoreApplication::translate(
                "huxTelvoraClientOptions",
                "--join needs the id of the session to join, for example --join 12345678.");
    }

    namespace opt = huxCommandLine::opt;
    for (const QString &option : { opt::patientId(), opt::studyUid(), opt::seriesUid(),
                                   opt::displayList(), opt::redirectAnnotationsToFile() }) {
        const QString value = optionValue(arguments, option, QString());
        if (!value.isEmpty())
            options.frameworkParameters.append({ option.mid(2), value });
    }

    const QString query = optionValue(arguments, QStringLiteral("--query"), QString());
    if (!query.isEmpty()) {
        options.dialogMode = false;
        const QUrl url(query, QUrl::TolerantMode);
        const QList<Parameter> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        // a broker port that is no port refuses the command line
        for (const Parameter &item : items) {
            int port = 0;
            if (item.first == Telvora::brokerPort.key() && !parsePort(item.second, &port))
                options.refusal =
                    badPortText(item.second, QStringLiteral("as %1 in --query").arg(item.first));
        }
        const huxBrokerQuery broker = huxBrokerQuery::read(items);
        if (!broker.host.isEmpty())
            options.brokerHost = broker.host;
        if (broker.port > 0)
            options.brokerPort = broker.port;
        options.queryItems = broker.otherItems;
    }
    return options;
}
