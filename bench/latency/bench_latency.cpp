// Input to picture: how long a click or a key press takes to come back as a
// decoded picture, against the floor the work itself sets, in one run.
//
// The real session server (huxRemoteWindowServer) and the real client
// workers (input sender, video receiver and decoder threads of
// huxClientWorkerSet) run in this process over loopback TCP. The served
// window turns a region to the other of two colours the moment a mouse
// press or a key press is replayed into it, and renders itself into the
// shared texture at once. The client side sends the input and notes, on the
// steady clock, when the decoder has handed over the first picture that shows
// the new colour (the memory hand-over the Direct3D view draws from).
//
// Inputs alternate between a mouse press and a key press and come at random
// phases against the server's frame clock, in two states: in the middle of
// interaction (the next input a random 0 to 2 frame periods after the last
// picture) and the first input after the session was idle for 1.5 s (longer
// than the server's 1 s of no interaction, after which its clock may rest).
//
// The floor is measured in the same run, on the same window and codec: the
// p50 of each stage (the host's repaint into the texture, the grab, the
// encoding, the loopback send of the frame's bytes, the decoding and the
// hand-over copy), summed. Goals, with T the frame period of the highest
// rate the client asks for: p50 within floor + T / 2; p99 within
// floor + T + 5 ms.
//
// Configurations: 1280 x 720 and 1920 x 1080; JPEG images (image decoder) and
// H.264 from the test encoder decoded by both decoder plug-ins on the
// stand-in runtimes. The number of inputs per state comes from
// HUX_LATENCY_INPUTS and HUX_LATENCY_IDLE_INPUTS (300 and 30: the idle state
// costs 1.5 s an input); each summary line says how many it used.
//
// Without a display the program starts itself again under xvfb-run; without
// the vendors' runtimes, with the stand-ins on LD_LIBRARY_PATH.

#include "decoderPluginTest.h"
#include "huxAbstractVideoEncoderFactory.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxClientWorkerSet.h"
#include "huxRemoteWindowServer.h"
#include "huxSharedFramePacket.h"
#include "huxSharedGlTexture.h"
#include "huxSharedImageBuffer.h"
#include "huxTvrInputSender.h"
#include "huxVideoDecoderWorker.h"
#include "huxVideoReceiverWorker.h"
#include "huxX264TestEncoder.h"
#include "qtImageVideoDecoder.h"
#include "qtImageVideoEncoder.h"

#include "KeyboardPacket.h"
#include "MousePacket.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ClientFrameRate = 30; // the client's default wish, the session's highest rate
constexpr int IdleMs = 1500;
constexpr int PictureTimeoutMs = 10000;
constexpr int StageSamples = 40;

const QColor ColourA(220, 40, 40);
const QColor ColourB(40, 70, 220);

double msBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size() - 1) + 0.5));
    return values[index];
}

int envCount(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// The region that changes colour; it takes mouse presses and key presses.
class Target : public QWidget
{
public:
    explicit Target(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QColor colour = ColourA;
    std::function<void()> changed;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
    void mousePressEvent(QMouseEvent *) override { toggle(); }
    void keyPressEvent(QKeyEvent *) override { toggle(); }

private:
    void toggle()
    {
        colour = colour == ColourA ? ColourB : ColourA;
        if (changed)
            changed();
    }
};

// The served window: a grey frame with the target in its middle, rendered
// into the shared texture as soon as the target changed.
class Host
{
public:
    explicit Host(const QSize &size)
        : target(&window)
    {
        window.resize(size);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(90, 96, 110));
        window.setPalette(palette);
        target.setGeometry(size.width() / 4, size.height() / 4, size.width() / 2,
                           size.height() / 2);
        target.changed = [this] {
            render();
        };
        window.show();
        QApplication::setActiveWindow(&window);
        target.setFocus();
    }

    bool render()
    {
        const auto start = Clock::now();
        const bool rendered = texture.updateFromWidget(&window);
        repaintMs.push_back(msBetween(start, Clock::now()));
        return rendered;
    }

    QPoint targetCentre() const { return target.geometry().center(); }

    QWidget window;
    Target target;
    huxSharedGlTexture texture;
    std::vector<double> repaintMs;
};

struct Codec
{
    const char *name;
    QString encoderType; // empty: JPEG images
    int decoderType;
    const char *plugin; // loaded for the decoder, or null
    const char *decoderKey;
};

const Codec Codecs[] = {
    { "jpeg", QString(), huxVideoDecoderWorker::ImageDecoder, nullptr, nullptr },
    { "h264-quicksync", QStringLiteral("x264TestEncoder"), huxVideoDecoderWorker::IntelDecoder,
      "quickSyncDecoder", "quickSyncDecoder" },
    { "h264-cuvid", QStringLiteral("x264TestEncoder"), huxVideoDecoderWorker::CudaDecoder,
      "cuvidFrameDecoder", "cudaVideoDecoder" },
};

// What the decoder thread's watch writes and the GUI thread reads. Shared by
// the watch itself: a decoder thread given up at the end of a run may still
// call it after the client has gone.
struct PictureWatch
{
    QSharedPointer<huxSharedImageBuffer> buffer;
    QPoint probe;
    std::mutex mutex;
    QColor seenColour; // under mutex
    Clock::time_point seenAt;

    static bool isNear(const QColor &a, const QColor &b)
    {
        constexpr int Tolerance = 40;
        return qAbs(a.red() - b.red()) <= Tolerance && qAbs(a.green() - b.green()) <= Tolerance
            && qAbs(a.blue() - b.blue()) <= Tolerance;
    }

    // Decoder thread, right after a picture was handed over.
    void lookAtPicture()
    {
        const auto now = Clock::now();
        QColor colour;
        {
            QMutexLocker lock(&buffer->mutex);
            const QSize size = buffer->imageSize;
            if (probe.x() >= size.width() || probe.y() >= size.height())
                return;
            const auto *pixel = reinterpret_cast<const uchar *>(buffer->pixels.constData())
                + (qsizetype(probe.y()) * size.width() + probe.x()) * 4;
            colour = QColor(pixel[2], pixel[1], pixel[0]);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (colour != seenColour) {
            seenColour = colour;
            seenAt = now;
        }
    }
};

// The client: the real worker set, the picture hand-over in memory, and a
// watch in the decoder thread for the colour at the target's centre.
class Client
{
public:
    Client(const Codec &codec, quint16 port, QPoint probe)
        : m_watch(std::make_shared<PictureWatch>())
    {
        m_watch->buffer = QSharedPointer<huxSharedImageBuffer>::create();
        m_watch->probe = probe;
        huxClientWorkerSettings settings;
        settings.maxFrameRate = ClientFrameRate;
        settings.initialBandwidth = 20000;
        settings.decoderType = codec.decoderType;
        settings.sharedImageBuffer = m_watch->buffer;
        m_workers.create(settings, QUuid::createUuid(), QStringLiteral("127.0.0.1"), port);
        QObject::connect(
            m_workers.decoderWorker(), &huxVideoDecoderWorker::frameUpdate,
            m_workers.decoderWorker(), [watch = m_watch] { watch->lookAtPicture(); },
            Qt::DirectConnection);
        m_workers.start(-1);
    }

    //! Waits (running the GUI thread's events) until the picture shows colour; its time.
    bool awaitColour(const QColor &colour, Clock::time_point *when)
    {
        QDeadlineTimer deadline(PictureTimeoutMs);
        while (!deadline.hasExpired()) {
            {
                std::lock_guard<std::mutex> lock(m_watch->mutex);
                if (m_watch->seenColour.isValid()
                    && PictureWatch::isNear(m_watch->seenColour, colour)) {
                    *when = m_watch->seenAt;
                    return true;
                }
            }
            // the wake-up timer of the run brings the loop back at least every millisecond
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return false;
    }

    void send(IPacket *packet)
    {
        QMetaObject::invokeMethod(m_workers.inputSender(), "onSendPacket", Qt::QueuedConnection,
                                  Q_ARG(IPacketSharedPointer, IPacketSharedPointer(packet)));
    }

private:
    std::shared_ptr<PictureWatch> m_watch;
    huxClientWorkerSet m_workers;
};

IPacket *inputPacket(int index, QPoint at)
{
    if (index % 2 == 0) {
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        return new MousePacket(&press);
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    return new KeyboardPacket(&key);
}

// The stage times of the floor, on the window as it is: each p50 in ms.
struct Stages
{
    double repaint = 0, grab = 0, encode = 0, send = 0, decode = 0, upload = 0;
    double sum() const { return repaint + grab + encode + send + decode + upload; }
};

// Loopback transfer time of data: written on one socket until read whole on the other.
double loopbackSendMs(const QByteArray &data)
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        return 0;
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!sender.waitForConnected(5000) || !listener.waitForNewConnection(5000))
        return 0;
    std::unique_ptr<QTcpSocket> receiver(listener.nextPendingConnection());
    sender.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const auto start = Clock::now();
    sender.write(data);
    qint64 received = 0;
    QDeadlineTimer deadline(5000);
    while (received < data.size() && !deadline.hasExpired()) {
        sender.waitForBytesWritten(0);
        if (receiver->waitForReadyRead(5))
            received += receiver->readAll().size();
    }
    return msBetween(start, Clock::now());
}

Stages measureStages(Host &host, const Codec &codec)
{
    Stages stages;
    QOffscreenSurface surface;
    surface.setFormat(host.texture.shareContext()->format());
    surface.create();
    QOpenGLContext context;
    context.setFormat(host.texture.shareContext()->format());
    context.setShareContext(host.texture.shareContext());
    if (!context.create() || !context.makeCurrent(&surface))
        return stages;

    QObject codecs; // owns the encoder and the decoder
    huxAbstractVideoEncoder *const encoder = codec.encoderType.isEmpty()
        ? new qtImageVideoEncoder
        : huxAbstractVideoEncoderFactory::instance()->create(codec.encoderType);
    huxAbstractVideoDecoder *const decoder = codec.decoderKey
        ? decoderPluginTest::createDecoder(QString::fromLatin1(codec.decoderKey))
        : new qtImageVideoDecoder;
    if (encoder)
        encoder->setParent(&codecs);
    if (decoder)
        decoder->setParent(&codecs);
    const QSize size = host.window.size();
    if (!encoder || !decoder || !encoder->initialize(size, ClientFrameRate, 20000)
        || !decoder->initialize(size))
        return stages;

    std::vector<double> repaint, grab, encode, send, decode, upload;
    QByteArray bgra;
    for (int sample = 0; sample < StageSamples; ++sample) {
        host.target.colour = sample % 2 ? ColourA : ColourB;
        auto start = Clock::now();
        host.texture.updateFromWidget(&host.window);
        repaint.push_back(msBetween(start, Clock::now()));
        context.makeCurrent(&surface);

        start = Clock::now();
        {
            QMutexLocker lock(host.texture.mutex());
            encoder->setInput(host.texture.textureSize(), host.texture.textureId());
            if (!encoder->grabInput())
                return stages;
            context.functions()->glFinish();
        }
        auto end = Clock::now();
        grab.push_back(msBetween(start, end));
        start = end;
        if (encoder->update() != 0)
            return stages;
        end = Clock::now();
        encode.push_back(msBetween(start, end));
        const QByteArray frame = encoder->encodedOutput();

        send.push_back(loopbackSendMs(frame));

        start = Clock::now();
        decoder->setInput(frame, sample);
        if (decoder->update() != 0)
            continue; // a decoder may hold its first picture back
        end = Clock::now();
        decode.push_back(msBetween(start, end));
        start = end;
        // an H.264 picture may be taller than the window (1088 coded lines for 1080)
        const QSize picture = decoder->outputSize();
        bgra.resize(picture.width() * picture.height() * 4);
        decoder->copyOutputBGRA(reinterpret_cast<uchar *>(bgra.data()));
        upload.push_back(msBetween(start, Clock::now()));
    }
    context.doneCurrent();
    stages.repaint = percentile(repaint, 50);
    stages.grab = percentile(grab, 50);
    stages.encode = percentile(encode, 50);
    stages.send = percentile(send, 50);
    stages.decode = percentile(decode, 50);
    stages.upload = percentile(upload, 50);
    return stages;
}

bool openGlAvailable = false;

void BM_Latency(benchmark::State &state, QSize size, const Codec *codec, bool afterIdle)
{
    if (!openGlAvailable) {
        state.SkipWithError("no OpenGL share context");
        return;
    }
    if (codec->plugin && !decoderPluginTest::loadPlugin(QString::fromLatin1(codec->plugin))) {
        state.SkipWithError("the decoder plug-in does not load");
        return;
    }
    const int inputs =
        afterIdle ? envCount("HUX_LATENCY_IDLE_INPUTS", 30) : envCount("HUX_LATENCY_INPUTS", 300);
    const double periodMs = 1000.0 / ClientFrameRate;
    QRandomGenerator random(54);

    Host host(size);
    if (!host.render()) {
        state.SkipWithError("the window could not be rendered into the texture");
        return;
    }
    std::vector<double> latencies;
    {
        huxRemoteWindowServer server;
        server.setWidget(&host.window, &host.texture);
        server.setVideoEncoderType(codec->encoderType);
        if (!server.listen(QHostAddress::LocalHost)) {
            state.SkipWithError("the server does not listen");
            return;
        }
        QTimer wakeUp; // the waits below look at the client's pictures every millisecond
        wakeUp.setTimerType(Qt::PreciseTimer);
        wakeUp.start(1);
        Client client(*codec, server.serverPort(), host.targetCentre());
        Clock::time_point seen;
        if (!client.awaitColour(host.target.colour, &seen)) {
            state.SkipWithError("no first picture");
            return;
        }
        host.repaintMs.clear();
        for (auto _ : state) {
            for (int input = 0; input < inputs; ++input) {
                const int waitMs = afterIdle ? IdleMs + int(random.bounded(periodMs))
                                             : int(random.bounded(2 * periodMs));
                QElapsedTimer waiting;
                waiting.start();
                while (waiting.elapsed() < waitMs)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const QColor next = host.target.colour == ColourA ? ColourB : ColourA;
                const auto sent = Clock::now();
                client.send(inputPacket(input, host.targetCentre()));
                if (!client.awaitColour(next, &seen)) {
                    state.SkipWithError("an input's picture did not come");
                    return;
                }
                latencies.push_back(msBetween(sent, seen));
            }
            state.SetIterationTime(1);
        }
    }
    Stages stages = measureStages(host, *codec);
    if (!host.repaintMs.empty()) // the repaints of the inputs themselves
        stages.repaint = percentile(host.repaintMs, 50);
    const double p50 = percentile(latencies, 50);
    const double p99 = percentile(latencies, 99);
    const double floor = stages.sum();
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = percentile(latencies, 95);
    state.counters["p99_ms"] = p99;
    state.counters["floor_ms"] = floor;
    state.counters["repaint_ms"] = stages.repaint;
    state.counters["grab_ms"] = stages.grab;
    state.counters["encode_ms"] = stages.encode;
    state.counters["send_ms"] = stages.send;
    state.counters["decode_ms"] = stages.decode;
    state.counters["upload_ms"] = stages.upload;
    state.counters["p50_to_goal"] = p50 / (floor + periodMs / 2);
    state.counters["p99_to_goal"] = p99 / (floor + periodMs + 5);
    state.counters["inputs"] = double(latencies.size());
}

void registerBenchmarks()
{
    for (const QSize size : { QSize(1280, 720), QSize(1920, 1080) }) {
        for (const Codec &codec : Codecs) {
            for (const bool afterIdle : { false, true }) {
                const std::string name = "BM_Latency/" + std::to_string(size.width()) + "x"
                    + std::to_string(size.height()) + "/" + codec.name + "/"
                    + (afterIdle ? "after_idle" : "interaction");
                benchmark::RegisterBenchmark(name.c_str(), BM_Latency, size, &codec, afterIdle)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    huxBenchRestartWithStandInRuntimes(argv, "HUX_BENCH_LATENCY_RESTARTED", HUX_MFX_STANDIN_DIR,
                                       HUX_CUDA_STANDIN_DIR, true);
    huxSharedGlTexture::enableSharedContexts();
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("telvora.*.debug=false\n"
                                                    "telvora.*.info=false\n"
                                                    "hux.*.debug=false"));
    qRegisterMetaType<IPacketSharedPointer>("IPacketSharedPointer");
    huxX264TestEncoder::registerType();
    openGlAvailable = QOpenGLContext::globalShareContext() != nullptr;
    registerBenchmarks();

    huxBenchRatioReporter reporter(
        { "p50_ms", "p95_ms", "p99_ms", "floor_ms", "repaint_ms", "grab_ms", "encode_ms", "send_ms",
          "decode_ms", "upload_ms", "p50_to_goal", "p99_to_goal", "inputs" },
        [](const std::string &name, const std::vector<double> &f) {
            const double period = 1000.0 / ClientFrameRate;
            const bool met = f.at(10) <= 1.0 && f.at(11) <= 1.0;
            return huxBenchRatioReporter::line(
                       "%s: input to picture p50 %.1f ms, p95 %.1f ms, p99 %.1f ms over %.0f "
                       "inputs; "
                       "floor %.1f ms (repaint %.1f, grab %.1f, encode %.1f, send %.1f, decode "
                       "%.1f, "
                       "hand-over %.1f); p50 takes %.2fx its goal (floor + %.1f ms), p99 %.2fx its "
                       "goal (floor + %.1f ms) (goal: at most 1.00x each)",
                       name.c_str(), f.at(0), f.at(1), f.at(2), f.at(12), f.at(3), f.at(4), f.at(5),
                       f.at(6), f.at(7), f.at(8), f.at(9), f.at(10), period / 2, f.at(11),
                       period + 5)
                + huxBenchRatioReporter::missedMark(met);
        });
    return reporter.run(argc, argv);
}
