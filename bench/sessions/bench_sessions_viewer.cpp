// A viewer of one session without a view, for bench_sessions: it asks the
// broker on 127.0.0.1 for a new session, as telvora-client does, and runs
// the client library's workers (input sender, video receiver, decoder)
// with the image decoder, handing every picture over into memory as the
// Direct3D view's buffer takes it. Nothing is drawn, so what the viewer
// costs is the receiving and the decoding alone.
//
//   bench_sessions_viewer --port <broker port> (--pin-fingerprint <text> | --plain)
//                         --size <width>x<height>
//
// Prints "first frame" once the first picture was handed over, and for each
// line "count <n>" on its standard input the line "frames <n> <received>
// <handed over>": the frame packets received and the pictures handed over
// so far. Ends when its standard input closes (its bench went), when the
// session cannot start (exit code 1, the reason on standard error) or when
// the session ends.

#include "huxClientOfBroker.h"
#include "huxClientWorkerSet.h"
#include "huxSharedImageBuffer.h"
#include "huxStandardMessages.h"
#include "huxTlsFingerprint.h"
#include "huxTlsPeerCheck.h"
#include "huxTvrInputSender.h"
#include "huxVideoDecoderWorker.h"
#include "huxVideoReceiverWorker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSize>
#include <QSocketNotifier>
#include <QUuid>

#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// the client program's defaults (huxSettings::Telvora framesPerSecond and bandwidth)
constexpr int FrameRate = 30;
constexpr int BandwidthKbits = 20000;

struct Counts
{
    std::atomic<quint64> received { 0 };
    std::atomic<quint64> handedOver { 0 };
};

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const QString &why)
{
    std::fprintf(stderr, "bench_sessions_viewer: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("broker port"),
                                        QStringLiteral("port"));
    const QCommandLineOption pinOption(QStringLiteral("pin-fingerprint"),
                                       QStringLiteral("the broker certificate's fingerprint"),
                                       QStringLiteral("text"));
    const QCommandLineOption plainOption(QStringLiteral("plain"),
                                         QStringLiteral("the unencrypted protocol"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("session size"),
                                        QStringLiteral("wxh"));
    parser.addOptions({ portOption, pinOption, plainOption, sizeOption });
    parser.process(app);
    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    const QSize sessionSize(size.value(0).toInt(), size.value(1).toInt());
    const bool plain = parser.isSet(plainOption);
    if (!portOk || port <= 0 || sessionSize.isEmpty() || plain == parser.isSet(pinOption))
        return fail(QStringLiteral("needs --port, --size and one of --pin-fingerprint, --plain"));

    huxClientOfBroker broker;
    broker.setBrokerAddress(QStringLiteral("127.0.0.1"), port);
    broker.setTlsPeerCheck(
        plain ? huxTlsPeerCheck::plain()
              : huxTlsPeerCheck::pinned(huxTlsFingerprint::fromText(parser.value(pinOption))));
    broker.setClientDetails(QStringLiteral("telvora-server-desktop"), sessionSize);

    huxClientWorkerSet workers;
    const auto counts = std::make_shared<Counts>();
    int exitCode = 0;
    QObject::connect(&broker, &huxClientOfBroker::brokerNegotiationFinished, &app, [&](int status) {
        if (status != huxStandardMessages::NoError) {
            exitCode = fail(QStringLiteral("the broker refused the session (%1): %2")
                                .arg(status)
                                .arg(broker.errorString()));
            QCoreApplication::exit(exitCode);
            return;
        }
        huxClientWorkerSettings settings;
        settings.maxFrameRate = FrameRate;
        settings.initialBandwidth = BandwidthKbits;
        settings.decoderType = huxVideoDecoderWorker::ImageDecoder;
        settings.sharedImageBuffer = QSharedPointer<huxSharedImageBuffer>::create();
        workers.create(settings, QUuid::createUuid(), broker.telvoraServerHost(),
                       broker.telvoraServerPort());
        QObject::connect(
            workers.receiver(), &huxVideoReceiverWorker::packetReady, workers.receiver(),
            [counts] { ++counts->received; }, Qt::DirectConnection);
        QObject::connect(
            workers.decoderWorker(), &huxVideoDecoderWorker::frameUpdate, workers.decoderWorker(),
            [counts] {
                if (counts->handedOver++ == 0)
                    QMetaObject::invokeMethod(qApp, [] { say("first frame"); });
            },
            Qt::DirectConnection);
        const auto ended = [&exitCode](const char *why) {
            return [&exitCode, why] {
                exitCode = fail(QString::fromLatin1(why));
                QCoreApplication::exit(exitCode);
            };
        };
        QObject::connect(workers.receiver(), &huxVideoReceiverWorker::connectionFailed, &app,
                         ended("the video stream did not connect"));
        QObject::connect(workers.receiver(), &huxVideoReceiverWorker::disconnected, &app,
                         ended("the session server closed the video stream"));
        QObject::connect(workers.decoderWorker(), &huxVideoDecoderWorker::decoderMissing, &app,
                         ended("no image decoder"));
        const huxTlsPeerCheck sessionCheck =
            plain ? huxTlsPeerCheck::plain() : huxTlsPeerCheck::pinned(broker.brokerFingerprint());
        workers.start(broker.telvoraServerStreamVersion(), broker.admissionSecret(), sessionCheck);
    });

    // "count <n>" asks for the counts; the end of the input ends the viewer
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(exitCode);
            return;
        }
        pending.append(buffer, int(got));
        int end = -1;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!line.startsWith("count "))
                continue;
            say("frames " + line.mid(6) + ' ' + QByteArray::number(counts->received.load()) + ' '
                + QByteArray::number(counts->handedOver.load()));
        }
    });

    broker.initiateNegotiation();
    return app.exec();
}
