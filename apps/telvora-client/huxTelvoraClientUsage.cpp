#include "huxTelvoraClientUsage.h"

#include "huxCommandLine.h"
#include "huxTelvoraClientOptions.h"

#include <QStringList>

namespace {

const char ProgramName[] = "telvora-client";
constexpr int DefaultFrameRate = 30;
constexpr int DefaultBandwidth = 20000;

} // namespace

QString huxTelvoraClientUsage::title()
{
    return QStringLiteral("Usage of ") + QLatin1String(ProgramName);
}

QString huxTelvoraClientUsage::text()
{
    namespace opt = huxCommandLine::opt;
    QString text;
    text += QStringLiteral("Usage:\n") + QLatin1String(ProgramName)
        + QStringLiteral(" [--no-broker] [--hostname hostname] [--port portnum]")
        + QStringLiteral(" [--device {desktop, tablet}]")
        + QStringLiteral(" [--decoder {intel, cuda, image}]")
        + QStringLiteral(" [--accel {sw, hw, auto}]") + QStringLiteral(" [--directx]")
        + QStringLiteral(" [--size wxh]") + QStringLiteral(" [--dpi dpi]")
        + QStringLiteral(" [--screen-size wxh]") + QStringLiteral(" [--fps framesPerSecond]\n")
        + QStringLiteral(" [--fixed-fps]\n")
        + QStringLiteral(" [--bandwidth [average bit rate in KB/s (kilo bits per second)]]\n")
        + QStringLiteral(" [--fixed-bandwidth]\n");
    text += QStringLiteral(" [") + opt::noAppCheck() + QStringLiteral("]\n") + QStringLiteral(" [")
        + opt::patientId() + QStringLiteral(" <patient id>]\n") + QStringLiteral(" [")
        + opt::studyUid() + QStringLiteral(" <study uid>]\n") + QStringLiteral(" [")
        + opt::seriesUid() + QStringLiteral(" <series uid>]\n")
        + QStringLiteral(" [--fullscreen]\n") + QStringLiteral(" [") + QStringLiteral("--join")
        + QStringLiteral(" <sessionId>]\n") + QStringLiteral(" [") + QStringLiteral("--no-dialog")
        + QStringLiteral("]\n") + QStringLiteral(" [") + QStringLiteral("--no-update-check")
        + QStringLiteral("]\n") + QStringLiteral("\n");
    text += QStringLiteral("Where:\n")
        + QStringLiteral(
                "--no-broker allows the broker to be by-passed and connection is made to a "
                "pre-existing session.\n")
        + QStringLiteral("hostname defaults to localhost.\n")
        + QStringLiteral(
                "portnum  defaults to 2534 when --no-broker is used, otherwise it uses the "
                "standard broker port.\n")
        + QStringLiteral("decoder defaults to intel.\n")
        + QStringLiteral(
                "accel stands for \"acceleration\" and defaults to auto (sw: software, hw: "
                "hardware, auto: chosen by decoder)\n")
        + QStringLiteral("fps defaults to a dynamic value based on network and client performance, "
                         "starting at ")
        + QString::number(DefaultFrameRate) + QStringLiteral(".\n")
        + QStringLiteral("Dynamic fps adjustment can be disabled using --fixed-fps\n")
        + QStringLiteral("bandwidth defaults to ") + QString::number(DefaultBandwidth)
        + QStringLiteral(".\n")
        + QStringLiteral("Dynamic bandwidth adjustment can be disabled using --fixed-bandwidth\n")
        + QStringLiteral(
                "--directx uses directX for the rendering rather the OpenGL. The default is "
                "OpenGL.\n")
        + QStringLiteral("--join")
        + QStringLiteral(" causes the startup dialog to being displayed.\n")
        + QStringLiteral("--no-dialog")
        + QStringLiteral(" automatically starts connection without allowing the settings to be "
                         "changed. Connection settings are taken from the command line only.\n")
        + QStringLiteral("--no-update-check") + QStringLiteral(" skip update check at startup.\n")
        + QStringLiteral("\n");
    return text;
}

bool huxTelvoraClientUsage::isRequested(const QStringList &arguments)
{
    // "-help" names the same option as "--help"
    const huxCommandLine::Parser commandLine(arguments,
                                             huxTelvoraClientOptions::commandLineOptions());
    return commandLine.isSet(QStringLiteral("--help")) || commandLine.isSet(QStringLiteral("-h"))
        || commandLine.positionalArguments().contains(QLatin1String("/?"));
}
