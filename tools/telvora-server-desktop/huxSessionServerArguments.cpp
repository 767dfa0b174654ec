#include "huxSessionServerArguments.h"

#include "huxCommandLine.h"
#include "huxListenAddress.h"
#include "huxLogText.h"

#include <QRegularExpression>

namespace {

const QString SizeOption = QStringLiteral("--size");
const QString PortOption = QStringLiteral("--port");
const QString ListenAddressOption = QStringLiteral("--listen-address");
const QString AdmissionFileOption = QStringLiteral("--admission-file");
const QString TlsCertificateOption = QStringLiteral("--tls-certificate");
const QString TlsKeyOption = QStringLiteral("--tls-key");
const QString PlainOption = QStringLiteral("--plain");
const QString DefaultListenAddress = QStringLiteral("127.0.0.1");

QSize sizeFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QSize();
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

QList<huxCommandLine::Option> serverOptions()
{
    using huxCommandLine::Option;
    namespace opt = huxCommandLine::opt;
    QList<Option> options { Option::switchOption(QStringLiteral("--help")),
                            Option::switchOption(QStringLiteral("-h")),
                            Option::valueOption(SizeOption, QStringLiteral("WxH")),
                            Option::valueOption(PortOption, QStringLiteral("N")),
                            Option::valueOption(ListenAddressOption, QStringLiteral("ADDRESS")),
                            Option::valueOption(AdmissionFileOption, QStringLiteral("PATH")),
                            Option::valueOption(TlsCertificateOption, QStringLiteral("PATH")),
                            Option::valueOption(TlsKeyOption, QStringLiteral("PATH")),
                            Option::switchOption(PlainOption),
                            // what a broker hands on besides
                            Option::switchOption(opt::debug()),
                            Option::valueOption(opt::encoder(), QStringLiteral("TYPE")),
                            Option::switchOption(opt::noAppCheck()),
                            Option::switchOption(opt::quietAppCheck()) };
    for (const QString &name : { opt::appName(), opt::orgName(), opt::initPath(), opt::dbPath() })
        options << Option::valueOption(name, QStringLiteral("VALUE"));
    return options;
}

} // namespace

huxSessionServerArguments::huxSessionServerArguments(const QStringList &arguments)
{
    const huxCommandLine::Parser commandLine(arguments, serverOptions(),
                                             huxCommandLine::FrameworkOptions::ProgramListed);
    if (commandLine.isSet(QStringLiteral("--help")) || commandLine.isSet(QStringLiteral("-h"))) {
        m_isHelpRequested = true;
        return;
    }
    m_videoEncoder = commandLine.value(huxCommandLine::opt::encoder());
    m_isDebug = commandLine.isSet(huxCommandLine::opt::debug());

    if (!commandLine.unknownOptions().isEmpty()) {
        m_errorString =
            QStringLiteral("Unknown option %1").arg(huxLogText::quoted(commandLine.unknownOptions().first()));
        return;
    }
    const QStringList strays = commandLine.positionalArguments();
    if (!strays.isEmpty()) {
        m_errorString = QStringLiteral("Unexpected argument %1").arg(huxLogText::quoted(strays.first()));
        return;
    }

    const QString portText = commandLine.value(PortOption);
    bool isNumber = false;
    const uint port = portText.toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        m_errorString =
            QStringLiteral("Missing or bad --port %1").arg(huxLogText::quoted(portText));
        return;
    }
    m_port = quint16(port);

    const QString addressText = commandLine.isSet(ListenAddressOption)
        ? commandLine.value(ListenAddressOption)
        : DefaultListenAddress;
    m_listenAddress = huxListenAddress::fromText(addressText);
    if (m_listenAddress.isNull()) {
        m_errorString = QStringLiteral("Bad --listen-address %1: it takes an address of this "
                                       "host, 0.0.0.0 (every IPv4 address) or :: (every address)")
                            .arg(huxLogText::quoted(addressText));
        return;
    }

    m_isPlain = commandLine.isSet(PlainOption);
    m_tlsCertificate = commandLine.value(TlsCertificateOption);
    m_tlsKey = commandLine.value(TlsKeyOption);
    const bool tls = !m_tlsCertificate.isEmpty() || !m_tlsKey.isEmpty();
    if (m_isPlain == tls || (tls && (m_tlsCertificate.isEmpty() || m_tlsKey.isEmpty()))) {
        m_errorString = QStringLiteral("Give --tls-certificate PATH and --tls-key PATH, or --plain "
                                       "for the unencrypted protocol");
        return;
    }

    // by hand: both, or neither for a broker's start
    const bool bySize = commandLine.isSet(SizeOption);
    const bool byFile = commandLine.isSet(AdmissionFileOption);
    if (!bySize && !byFile)
        return;
    const QString sizeText = commandLine.value(SizeOption);
    m_size = sizeFromText(sizeText);
    if (m_size.isEmpty()) {
        m_errorString = QStringLiteral("Missing or bad --size %1").arg(huxLogText::quoted(sizeText));
        return;
    }
    m_admissionFile = commandLine.value(AdmissionFileOption);
    if (m_admissionFile.isEmpty())
        m_errorString = QStringLiteral("Missing --admission-file: started by hand, the server "
                                       "admits the clients whose secrets that file holds");
}

QString huxSessionServerArguments::usage()
{
    return QStringLiteral(
        "usage: telvora-server-desktop --port N (--tls-certificate PATH --tls-key PATH | --plain) "
        "[--listen-address ADDRESS] [--encoder TYPE] [--debug]\n"
        "       telvora-server-desktop --size WxH --admission-file PATH --port N "
        "(--tls-certificate PATH --tls-key PATH | --plain) [--listen-address ADDRESS] "
        "[--encoder TYPE] [--debug]\n"
        "       telvora-server-desktop --help\n"
        "Serves the demo workstation window to the remote clients a broker sends. Started by a "
        "broker (the first form), it reads the session's values from standard input, where the "
        "broker writes them.\n"
        "  --port N                  the port clients connect to\n"
        "  --listen-address ADDRESS  where it listens: an address of this host, 0.0.0.0 (every "
        "IPv4 address) or :: (every address); default 127.0.0.1\n"
        "  --tls-certificate PATH    the certificate (PEM, with its chain) clients see over TLS\n"
        "  --tls-key PATH            its private key (PEM), in a file of this user's that nobody "
        "else may read or write\n"
        "  --plain                   the unencrypted protocol instead, for clients that speak "
        "nothing else\n"
        "  --size WxH                started by hand: the size of the served window\n"
        "  --admission-file PATH     started by hand: the admission secrets of the clients it "
        "lets in, one per line (64 hexadecimal digits), in a file of this user's that nobody "
        "else may read or write\n"
        "  --encoder TYPE            the video encoder (default: JPEG pictures)\n"
        "  --debug                   log debug messages too\n"
        "Exit codes: 0 when the session ends, 1 for a command line or an admission file it "
        "cannot use (an unusable TLS certificate or key included), 3 when it cannot listen, 4 without a display, 5 when the session's values "
        "from the broker are refused (missing, late or unusable).");
}
