#include "huxTelvoraClientUsage.h"

#include "huxCommandLine.h"
#include "huxSettings.h"
#include "huxTelvoraClientOptions.h"

#include <QStringList>

namespace {

const char ProgramName[] = "telvora-client";
constexpr int BypassPort = 2534;
constexpr int DefaultBandwidth = 20000;

} // namespace

QString huxTelvoraClientUsage::title()
{
    return QStringLiteral("Usage of ") + QLatin1String(ProgramName);
}

QString huxTelvoraClientUsage::text()
{
    namespace opt = huxCommandLine::opt;
    namespace Telvora = huxSettings::Telvora;
    QString text;
    text += QStringLiteral("Usage:\n") + QLatin1String(ProgramName)
        + QStringLiteral(" [--no-broker] [--admission-file file] [--hostname hostname]"
                         " [--port portnum]")
        + QStringLiteral(" [--plain | --ca-certificate file | --pin-fingerprint sha256]")
        + QStringLiteral(" [--user name] [--password-file file]")
        + QStringLiteral(" [--device {desktop, tablet}]")
        + QStringLiteral(" [--decoder {intel, cuda, image}]")
        + QStringLiteral(" [--accel {sw, hw, auto}]") + QStringLiteral(" [--directx]")
        + QStringLiteral(" [--size wxh]") + QStringLiteral(" [--dpi dpi]")
        + QStringLiteral(" [--screen-size wxh]") + QStringLiteral(" [--fps framesPerSecond]\n")
        + QStringLiteral(" [--fixed-fps]\n") + QStringLiteral(" [--bandwidth kbitPerSecond]\n")
        + QStringLiteral(" [--fixed-bandwidth]\n");
    const auto item = [](const QString &option, const char *value = nullptr) {
        return QStringLiteral(" [") + option
            + (value ? QStringLiteral(" <%1>").arg(QLatin1String(value)) : QString())
            + QStringLiteral("]\n");
    };
    text += item(opt::noAppCheck()) + item(opt::patientId(), "patient id")
        + item(opt::studyUid(), "study uid") + item(opt::seriesUid(), "series uid")
        + item(opt::displayList(), "display list") + item(opt::redirectAnnotationsToFile(), "file")
        + item(opt::roomId(), "room id") + item(QStringLiteral("--fullscreen"))
        + item(QStringLiteral("--join"), "sessionId") + item(QStringLiteral("--query"), "url")
        + item(QStringLiteral("--no-dialog")) + item(QStringLiteral("--no-update-check"))
        + item(QStringLiteral("--help")) + QStringLiteral("\n");
    text += QStringLiteral("Where:\n")
        + QStringLiteral("--no-broker allows the broker to be by-passed and connection is made to "
                         "a pre-existing session.\n")
        + QStringLiteral("--admission-file: with --no-broker, a file that only its owner may "
                         "read, holding the secret the session server admits (64 hexadecimal "
                         "digits on a line; the first one is used). A broker hands the client "
                         "its secret itself.\n")
        + QStringLiteral("--plain: the unencrypted protocol, for a broker set to speak it (its "
                         "setting plainProtocol); else the client speaks TLS and checks the "
                         "server's certificate.\n")
        + QStringLiteral("--ca-certificate: the site's CA certificate (PEM); the server's "
                         "certificate must be issued by it for the name the client connects to.\n")
        + QStringLiteral("--pin-fingerprint: the SHA-256 fingerprint the server's certificate "
                         "must have (as the broker logs it at start), for scripts; no question is "
                         "asked. Without either, the client asks the user the first time it "
                         "meets a server and remembers the answer; without the connect dialog "
                         "(--no-dialog, --query) it asks nothing and refuses that server, "
                         "naming its fingerprint.\n")
        + QStringLiteral("--user: the user name to log in to a broker that asks for a login; the "
                         "connect dialog shows it, and without it the name last used.\n")
        + QStringLiteral("--password-file: a file that only its owner may read, holding that "
                         "user's password on its first line (no link, no pipe); without it the "
                         "password is typed into the connect dialog. It is never stored.\n")
        + QStringLiteral("--hostname: hostname defaults to %1 (the broker host of the settings).\n")
              .arg(Telvora::brokerHost.defaultValue().toString())
        + QStringLiteral("--port: portnum defaults to %1 when --no-broker is used, otherwise to "
                         "the broker port of the settings, %2 unless set otherwise.\n")
              .arg(BypassPort)
              .arg(Telvora::brokerPort.defaultValue().toInt())
        + QStringLiteral("--device: the kind of session server asked for, desktop (the default) "
                         "or tablet.\n")
        + QStringLiteral("--decoder: decoder defaults to intel; image decodes JPEG pictures, "
                         "without a hardware decoder.\n")
        + QStringLiteral("--accel: accel stands for \"acceleration\" and defaults to auto (sw: "
                         "software, hw: hardware, auto: chosen by decoder)\n")
        + QStringLiteral("--directx uses directX for the rendering rather than OpenGL. The "
                         "default is OpenGL.\n")
        + QStringLiteral("--size: the size of the session window in pixels; defaults to 0.7 of "
                         "the screen size.\n")
        + QStringLiteral("--dpi: the screen resolution the session server is told; defaults to "
                         "the screen's.\n")
        + QStringLiteral("--screen-size: the screen size in pixels the session server is told; "
                         "defaults to the screen's.\n")
        + QStringLiteral("--fps: fps defaults to a dynamic value based on network and client "
                         "performance, starting at %1.\n")
              .arg(Telvora::framesPerSecond.defaultValue().toInt())
        + QStringLiteral("--fixed-fps disables the dynamic fps adjustment.\n")
        + QStringLiteral("--bandwidth: the average bit rate of the video in kbit/s (kilobits per "
                         "second); defaults to a dynamic value, starting at %1.\n")
              .arg(DefaultBandwidth)
        + QStringLiteral("--fixed-bandwidth disables the dynamic bandwidth adjustment.\n")
        + QStringLiteral("%1 lets the program run beside another instance of it.\n")
              .arg(opt::noAppCheck())
        + QStringLiteral("%1, %2, %3, %4 and %5 are handed on to the session server.\n")
              .arg(opt::patientId(), opt::studyUid(), opt::seriesUid(), opt::displayList(),
                   opt::redirectAnnotationsToFile())
        + QStringLiteral("%1: the room the session is for, handed on to the session server; "
                         "defaults to this computer's name.\n")
              .arg(opt::roomId())
        + QStringLiteral("--fullscreen shows the session in full screen.\n")
        + QStringLiteral("--join: joins the running session of that id (the 8-digit number its "
                         "window title shows) instead of starting a new one.\n")
        + QStringLiteral("--query: connects at once; the URL's query items brokerHost and "
                         "brokerPort choose the broker, the others are handed on to the session "
                         "server.\n")
        + QStringLiteral("--no-dialog automatically starts connection without allowing the "
                         "settings to be changed. Connection settings are taken from the command "
                         "line only.\n")
        + QStringLiteral("--no-update-check skips the update check at startup.\n")
        + QStringLiteral("--help (or -h, -help, /?) prints this text.\n") + QStringLiteral("\n")
        + QStringLiteral("An unknown option, a value the program cannot use (a size, rate, "
                         "resolution or port out of its range, a missing value), or a word "
                         "where no value belongs, is refused before any window opens: the "
                         "program names what it takes and ends with 1. So does a start without "
                         "a display.\n");
    return text;
}

bool huxTelvoraClientUsage::isRequested(const QStringList &arguments)
{
    // "-help" names the same option as "--help"
    const huxCommandLine::Parser commandLine(arguments,
                                             huxTelvoraClientOptions::commandLineOptions(),
                                             huxCommandLine::FrameworkOptions::ProgramListed);
    return commandLine.isSet(QStringLiteral("--help")) || commandLine.isSet(QStringLiteral("-h"))
        || commandLine.positionalArguments().contains(QLatin1String("/?"));
}
