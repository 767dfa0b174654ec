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
// picture) and the first input once the session is idle: the server's frame
// clock has come to rest, which the client sees as no frame for longer than
// the slowest adapted frame period (then a random part of a period more).
//
// The floor is measured on the inputs' own frames: the host's repaint into
// the texture, the grab (the copy of the texture and the server's look at
// whether the picture changed), the encoding (both timed by the same encoder
// class, derived only to note the times), the send (from the encoded frame
// to the client's receiver having its packet) and the decoding with the
// hand-over copy (from that packet to the picture in the buffer). The floor
// is the p50 of those frames' sums; each stage's p50 is printed too. Goals,
// with T the frame period of the highest rate the client asks for: p50
// within floor + T / 2; p99 within floor + T + 5 ms.
//
// Configurations: 1280 x 720 and 1920 x 1080; JPEG images (image decoder) and
// H.264 from the test encoder decoded by both decoder plug-ins on the
// stand-in runtimes. 300 inputs in each state, except H.264 after idle: the
// test encoder refines a still picture with a second of frames, so the clock
// rests only after that second and each input costs over a second; those
// lines use 80 inputs at 1280 x 720 and 30 at 1920 x 1080.
// HUX_LATENCY_INPUTS and HUX_LATENCY_IDLE_INPUTS set other counts; each
// summary line says how many it used.
//
// Without a display the program starts itself again under xvfb-run; without
// the vendors' runtimes, with the stand-ins on LD_LIBRARY_PATH.

#include "decoderPluginTest.h"
#include "huxTlsPeerCheck.h"
#include "huxAbstractVideoEncoderFactory.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxClientWorkerSet.h"
#include "huxAdmissionSecret.h"
#include "huxRemoteWindowServer.h"
#include "huxSharedGlTexture.h"
#include "huxSharedImageBuffer.h"
#include "huxTvrInputSender.h"
#include "huxVideoDecoderWorker.h"
#include "huxVideoReceiverWorker.h"
#include "huxX264TestEncoder.h"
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
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QRandomGenerator>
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
// Longer than the frame period of the lowest rate the server adapts to (5 per
// second): no frame for this long, and the server's clock is at rest.
constexpr int QuietMs = 250;
constexpr int PictureTimeoutMs = 10000;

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
        lastRenderStart = Clock::now();
        const bool rendered = texture.updateFromWidget(&window);
        lastRenderEnd = Clock::now();
        return rendered;
    }

    QPoint targetCentre() const { return target.geometry().center(); }

    QWidget window;
    Target target;
    huxSharedGlTexture texture;
    Clock::time_point lastRenderStart, lastRenderEnd;
};

// The grabs and encodings of the server's encoder, on the steady clock.
struct EncodedFrame
{
    Clock::time_point grabStart, encodeStart, encodeEnd;
};

class EncoderTimes
{
public:
    static EncoderTimes &instance()
    {
        static EncoderTimes times;
        return times;
    }
    void grabbed(Clock::time_point start)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastGrabStart = start;
    }
    void encoded(Clock::time_point start, Clock::time_point end)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.push_back({ m_lastGrabStart, start, end });
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.clear();
    }
    //! The last frame encoded by until.
    bool lastEncodedUntil(Clock::time_point until, EncodedFrame *frame)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it) {
            if (it->encodeEnd <= until) {
                *frame = *it;
                return true;
            }
        }
        return false;
    }

private:
    std::mutex m_mutex;
    Clock::time_point m_lastGrabStart;
    std::vector<EncodedFrame> m_frames;
};

// The server's encoder itself, its grabs and encodings timed. The grab waits
// for the copy to be done, as the server does right after it.
template<typename Encoder> class TimedEncoder : public Encoder
{
public:
    static huxAbstractVideoEncoder *create() { return new TimedEncoder; }

    bool grabInput() override
    {
        const auto start = Clock::now();
        const bool grabbed = Encoder::grabInput();
        if (QOpenGLContext *context = QOpenGLContext::currentContext())
            context->functions()->glFinish();
        EncoderTimes::instance().grabbed(start);
        return grabbed;
    }
    int update() override
    {
        const auto start = Clock::now();
        const int result = Encoder::update();
        EncoderTimes::instance().encoded(start, Clock::now());
        return result;
    }
};

const QString TimedJpegEncoder = QStringLiteral("latencyBenchJpegEncoder");
const QString TimedX264Encoder = QStringLiteral("latencyBenchX264TestEncoder");

struct Codec
{
    const char *name;
    QString encoderType; // the timed image encoder or test encoder
    int decoderType;
    const char *plugin; // loaded for the decoder, or null
    bool refinesStillPictures; // a second of frames after each change
};

const Codec Codecs[] = {
    { "jpeg", TimedJpegEncoder, huxVideoDecoderWorker::ImageDecoder, nullptr, false },
    { "h264-quicksync", TimedX264Encoder, huxVideoDecoderWorker::IntelDecoder, "quickSyncDecoder",
      true },
    { "h264-cuvid", TimedX264Encoder, huxVideoDecoderWorker::CudaDecoder, "cuvidFrameDecoder",
      true },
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
    Clock::time_point lastArrival; // of a frame packet at the receiver
    std::vector<Clock::time_point> arrivals; // since the last clear

    static bool isNear(const QColor &a, const QColor &b)
    {
        constexpr int Tolerance = 40;
        return qAbs(a.red() - b.red()) <= Tolerance && qAbs(a.green() - b.green()) <= Tolerance
            && qAbs(a.blue() - b.blue()) <= Tolerance;
    }

    // Receiver thread, a frame packet queued for the decoder.
    void noteArrival()
    {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        lastArrival = now;
        arrivals.push_back(now);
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
        // a later frame refining the same colour must not move the time it was seen
        if (!seenColour.isValid() || !isNear(colour, seenColour)) {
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
    // secret: what the server admits this client with
    Client(const Codec &codec, quint16 port, const QByteArray &secret, QPoint probe)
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
        QObject::connect(
            m_workers.receiver(), &huxVideoReceiverWorker::packetReady, m_workers.receiver(),
            [watch = m_watch] { watch->noteArrival(); }, Qt::DirectConnection);
        m_workers.start(-1, secret, huxTlsPeerCheck::plain());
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

    //! Runs the GUI thread's events until no frame came for QuietMs.
    bool awaitQuiet()
    {
        QDeadlineTimer deadline(PictureTimeoutMs);
        while (!deadline.hasExpired()) {
            Clock::time_point last;
            {
                std::lock_guard<std::mutex> lock(m_watch->mutex);
                last = std::max(m_watch->lastArrival, m_watch->seenAt);
            }
            if (msBetween(last, Clock::now()) >= QuietMs)
                return true;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return false;
    }

    //! Forgets the arrivals so far.
    void clearArrivals()
    {
        std::lock_guard<std::mutex> lock(m_watch->mutex);
        m_watch->arrivals.clear();
    }

    //! When the packet of the picture seen at seen came: the last arrival by
    //! then. The receiver notes a packet only once it queued it, and the
    //! decoder may hand its picture over before: then the first arrival since
    //! the input, taken as at seen.
    bool arrivalOfPicture(Clock::time_point seen, Clock::time_point *arrival)
    {
        std::lock_guard<std::mutex> lock(m_watch->mutex);
        const auto &arrivals = m_watch->arrivals;
        for (auto it = arrivals.rbegin(); it != arrivals.rend(); ++it) {
            if (*it <= seen) {
                *arrival = *it;
                return true;
            }
        }
        if (arrivals.empty())
            return false;
        *arrival = seen;
        return true;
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

// The stage times of the inputs' frames, in ms.
struct Stages
{
    std::vector<double> repaint, grab, encode, send, decode, sum;

    // False when the frame's times do not line up (a grab before the repaint).
    bool add(Clock::time_point renderStart, Clock::time_point renderEnd, const EncodedFrame &frame,
             Clock::time_point arrival, Clock::time_point seen)
    {
        if (frame.grabStart < renderStart || seen < arrival)
            return false;
        const double stage[] = { msBetween(renderStart, renderEnd),
                                 msBetween(frame.grabStart, frame.encodeStart),
                                 msBetween(frame.encodeStart, frame.encodeEnd),
                                 msBetween(frame.encodeEnd, arrival), msBetween(arrival, seen) };
        repaint.push_back(stage[0]);
        grab.push_back(stage[1]);
        encode.push_back(stage[2]);
        send.push_back(stage[3]);
        decode.push_back(stage[4]);
        sum.push_back(stage[0] + stage[1] + stage[2] + stage[3] + stage[4]);
        return true;
    }
};

int inputCount(const QSize &size, const Codec &codec, bool afterIdle)
{
    if (!afterIdle)
        return envCount("HUX_LATENCY_INPUTS", 300);
    const int fallback = !codec.refinesStillPictures ? 300 : size.height() > 720 ? 30 : 80;
    return envCount("HUX_LATENCY_IDLE_INPUTS", fallback);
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
    const int inputs = inputCount(size, *codec, afterIdle);
    const double periodMs = 1000.0 / ClientFrameRate;
    QRandomGenerator random(54);

    Host host(size);
    if (!host.render()) {
        state.SkipWithError("the window could not be rendered into the texture");
        return;
    }
    std::vector<double> latencies;
    Stages stages;
    int unmatched = 0;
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
        const QByteArray secret = huxAdmissionSecret::generate();
        server.admitClient(secret);
        Client client(*codec, server.serverPort(), secret, host.targetCentre());
        Clock::time_point seen;
        if (!client.awaitColour(host.target.colour, &seen)) {
            state.SkipWithError("no first picture");
            return;
        }
        for (auto _ : state) {
            for (int input = 0; input < inputs; ++input) {
                if (afterIdle && !client.awaitQuiet()) {
                    state.SkipWithError("the session never came to rest");
                    return;
                }
                const int waitMs = int(random.bounded((afterIdle ? 1 : 2) * periodMs));
                QElapsedTimer waiting;
                waiting.start();
                while (waiting.elapsed() < waitMs)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const QColor next = host.target.colour == ColourA ? ColourB : ColourA;
                EncoderTimes::instance().clear();
                client.clearArrivals();
                const auto sent = Clock::now();
                client.send(inputPacket(input, host.targetCentre()));
                if (!client.awaitColour(next, &seen)) {
                    state.SkipWithError("an input's picture did not come");
                    return;
                }
                latencies.push_back(msBetween(sent, seen));
                // The picture came from the last packet before it, and that
                // packet is the frame encoded last before it came: the one
                // grabbed after the host rendered the change.
                EncodedFrame frame;
                Clock::time_point arrival;
                if (!client.arrivalOfPicture(seen, &arrival)
                    || !EncoderTimes::instance().lastEncodedUntil(arrival, &frame)
                    || !stages.add(host.lastRenderStart, host.lastRenderEnd, frame, arrival, seen))
                    ++unmatched;
            }
            state.SetIterationTime(1);
        }
    }
    const double p50 = percentile(latencies, 50);
    const double p99 = percentile(latencies, 99);
    const double floor = percentile(stages.sum, 50);
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = percentile(latencies, 95);
    state.counters["p99_ms"] = p99;
    state.counters["floor_ms"] = floor;
    state.counters["repaint_ms"] = percentile(stages.repaint, 50);
    state.counters["grab_ms"] = percentile(stages.grab, 50);
    state.counters["encode_ms"] = percentile(stages.encode, 50);
    state.counters["send_ms"] = percentile(stages.send, 50);
    state.counters["decode_ms"] = percentile(stages.decode, 50);
    state.counters["p50_to_goal"] = p50 / (floor + periodMs / 2);
    state.counters["p99_to_goal"] = p99 / (floor + periodMs + 5);
    state.counters["inputs"] = double(latencies.size());
    state.counters["unmatched"] = double(unmatched);
    state.counters["reduced"] = afterIdle && codec->refinesStillPictures ? 1 : 0;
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
    huxAbstractVideoEncoderFactory *const encoders = huxAbstractVideoEncoderFactory::instance();
    encoders->registerEncoderType(TimedJpegEncoder, &TimedEncoder<qtImageVideoEncoder>::create);
    encoders->registerEncoderType(TimedX264Encoder, &TimedEncoder<huxX264TestEncoder>::create);
    openGlAvailable = QOpenGLContext::globalShareContext() != nullptr;
    registerBenchmarks();

    huxBenchRatioReporter reporter(
        { "p50_ms", "p95_ms", "p99_ms", "floor_ms", "repaint_ms", "grab_ms", "encode_ms", "send_ms",
          "decode_ms", "p50_to_goal", "p99_to_goal", "inputs", "unmatched", "reduced" },
        [](const std::string &name, const std::vector<double> &f) {
            const double period = 1000.0 / ClientFrameRate;
            const bool met = f.at(9) <= 1.0 && f.at(10) <= 1.0;
            std::string notes = f.at(12) > 0
                ? " (" + std::to_string(int(f.at(12))) + " inputs' frames not told apart)"
                : std::string();
            if (f.at(13) > 0 && f.at(11) < 300)
                notes += " (fewer inputs: each waits out the test encoder's second of "
                             "frames refining the picture before the session is idle)";
            return huxBenchRatioReporter::line(
                       "%s: input to picture p50 %.1f ms, p95 %.1f ms, p99 %.1f ms over %.0f "
                       "inputs; floor %.1f ms, the p50 of those frames' stage sums (p50s: repaint "
                       "%.1f, grab %.1f, encode %.1f, send %.1f, decode and hand-over %.1f)%s; p50 "
                       "takes %.2fx its goal (floor + %.1f ms), p99 %.2fx its goal (floor + %.1f "
                       "ms) (goal: at most 1.00x each)",
                       name.c_str(), f.at(0), f.at(1), f.at(2), f.at(11), f.at(3), f.at(4), f.at(5),
                       f.at(6), f.at(7), f.at(8), notes.c_str(), f.at(9), period / 2, f.at(10),
                       period + 5)
                + huxBenchRatioReporter::missedMark(met);
        });
    return reporter.run(argc, argv);
}
