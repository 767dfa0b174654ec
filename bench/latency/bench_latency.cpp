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
// Beside those, an absolute budget on the input-to-picture times without the
// host's repaint (the served application's own drawing: the render the input
// caused is taken off that input's time; it is still printed as a stage):
// p50 at most 25 ms at 1280 x 720, JPEG and H.264; at 1920 x 1080 at most
// 33 ms for JPEG and 40 ms for H.264; p99 at most twice that p50.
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
// BM_LatencyTlsCost holds the same inputs over TLS against the plain
// protocol, at 1280 x 720 and 1920 x 1080, JPEG, in interaction, with the
// worst case for the wire around the target: a document that scrolls on with
// every picture, rendered every HostFrameIntervalMs (as a display
// refreshes), so that every frame is new and large. The server shows the
// tests' self-signed identity and the client is pinned to its certificate.
// In each of TlsCostRounds rounds a session of each protocol starts, on new
// connections (a full handshake with nothing to resume), both serving the
// one host, each from a texture of its own that the host renders into only
// while that session takes its turn: the sessions take turns in blocks of
// TlsCostInputsPerTurn inputs, the order changing with every block, so that
// the machine's load falls on both alike. Inputs go at phases of the frame
// clock spread evenly over its period, the same phases for both protocols.
// 600 inputs per protocol, or HUX_LATENCY_TLS_INPUTS. Goal: the p50 over TLS
// at most 1 ms above the plain protocol's. Beside it: how far the difference
// moves by chance (a paired bootstrap), the p50s without the wait for the
// frame clock's tick (the part of the spread that the protocol does not
// touch) and the p50s from encoded frame to its arrival (where the frame is
// encrypted and decrypted).
//
// Without a display the program starts itself again under xvfb-run; without
// the vendors' runtimes, with the stand-ins on LD_LIBRARY_PATH.

#include "decoderPluginTest.h"
#include "huxAbstractVideoEncoderFactory.h"
#include "huxAdmissionSecret.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxBenchScrollingWindow.h"
#include "huxClientWorkerSet.h"
#include "huxRemoteWindowServer.h"
#include "huxSharedGlTexture.h"
#include "huxSharedImageBuffer.h"
#include "huxTlsPeerCheck.h"
#include "huxTvrInputSender.h"
#include "huxVideoDecoderWorker.h"
#include "huxVideoReceiverWorker.h"
#include "huxX264TestEncoder.h"
#include "qtImageVideoEncoder.h"
#include "tlsTestSupport.h"

#include "KeyboardPacket.h"
#include "MousePacket.h"

#include <QApplication>
#include <QDeadlineTimer>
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
#include <cmath>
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
// A scrolling host renders its window this often, as a display refreshes:
// twice per frame period of the client's rate, so that no grab finds the
// picture it grabbed before.
constexpr int HostFrameIntervalMs = 16;

// Over TLS against the plain protocol: inputs per protocol, over this many
// sessions of each, and the most TLS may add to the p50.
constexpr int TlsCostInputs = 600;
constexpr int TlsCostRounds = 5;
// inputs of one protocol's session before the other's take their turn
constexpr int TlsCostInputsPerTurn = 10;
// frames a session that takes its turn sends before its first input
constexpr std::size_t TurnSettleFrames = 3;
constexpr double MostTlsAddedMs = 1.0;
const char *const TlsP50Counter = "tls_p50_ms";
const char *const PlainP50Counter = "plain_p50_ms";
const char *const TlsAddsCounter = "tls_adds_ms";
const char *const TlsAddsLowCounter = "tls_adds_low_ms";
const char *const TlsAddsHighCounter = "tls_adds_high_ms";
const char *const TlsUntickedCounter = "tls_p50_without_tick_wait_ms";
const char *const PlainUntickedCounter = "plain_p50_without_tick_wait_ms";
const char *const TlsSendCounter = "tls_send_ms";
const char *const PlainSendCounter = "plain_send_ms";
const char *const TlsInputsCounter = "inputs_per_protocol";
const char *const TlsSessionsCounter = "sessions_per_protocol";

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

/*!
 * How far the difference of the p50s of a and b may move by chance: the 5th
 * and the 95th percentile of that difference over resamples of the pairs
 * (a[i], b[i]) drawn with replacement (a paired bootstrap; the pairs share
 * their phase of the frame clock and their moment in the run).
 */
std::pair<double, double> p50DifferenceInterval(const std::vector<double> &a,
                                                const std::vector<double> &b)
{
    constexpr int Resamples = 2000;
    const std::size_t pairs = std::min(a.size(), b.size());
    if (pairs == 0)
        return { 0, 0 };
    QRandomGenerator random(7);
    std::vector<double> differences;
    std::vector<double> resampledA(pairs), resampledB(pairs);
    for (int resample = 0; resample < Resamples; ++resample) {
        for (std::size_t i = 0; i < pairs; ++i) {
            const std::size_t drawn = random.bounded(quint32(pairs));
            resampledA[i] = a[drawn];
            resampledB[i] = b[drawn];
        }
        differences.push_back(percentile(resampledA, 50) - percentile(resampledB, 50));
    }
    return { percentile(differences, 5), percentile(differences, 95) };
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

// Sessions at once in a run, each with a shared texture and encoder times of its own.
constexpr int SessionSlots = 2;

// The served window: the target in its middle, rendered into a shared
// texture as soon as the target changed. Around the target a grey frame, or
// with Scrolling a document that scrolls on with every picture while the host
// renders the window every HostFrameIntervalMs, so that every frame the
// server grabs is new. Each session of a run serves a texture of its own
// (slot), and the host renders into one of them at a time: a session whose
// texture it does not render into has nothing new to send.
class Host
{
public:
    enum Background { Still, Scrolling };

    Host(const QSize &size, Background background)
        : target(&window)
    {
        window.resize(size);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(90, 96, 110));
        window.setPalette(palette);
        if (background == Scrolling) {
            m_scrolling = std::make_unique<huxBenchScrollingWindow>(size, &window);
            m_scrolling->lower();
            m_renderClock.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_renderClock, &QTimer::timeout,
                             [this] { m_textures[m_rendered].updateFromWidget(&window); });
        }
        target.setGeometry(size.width() / 4, size.height() / 4, size.width() / 2,
                           size.height() / 2);
        target.changed = [this] {
            render();
        };
        window.show();
        QApplication::setActiveWindow(&window);
        target.setFocus();
    }

    //! Renders the window at once; the times of this render are the change's.
    bool render()
    {
        lastRenderStart = Clock::now();
        const bool rendered = m_textures[m_rendered].updateFromWidget(&window);
        lastRenderEnd = Clock::now();
        return rendered;
    }

    huxSharedGlTexture &texture(int slot) { return m_textures[slot]; }
    /*!
     * From now on renders into the texture of slot only, starting at once
     * with the top of a scrolling background; false when it failed.
     */
    bool renderInto(int slot)
    {
        m_rendered = slot;
        if (m_scrolling)
            m_scrolling->scrollToTop();
        return render();
    }

    //! With a scrolling background: renders it on and on from now, or no more.
    void keepRendering(bool on)
    {
        if (m_scrolling && on)
            m_renderClock.start(HostFrameIntervalMs);
        else
            m_renderClock.stop();
    }

    QPoint targetCentre() const { return target.geometry().center(); }

    QWidget window;
    Target target;
    Clock::time_point lastRenderStart, lastRenderEnd;

private:
    huxSharedGlTexture m_textures[SessionSlots];
    int m_rendered = 0;
    std::unique_ptr<huxBenchScrollingWindow> m_scrolling;
    QTimer m_renderClock;
};

// The grabs and encodings of the server's encoder, on the steady clock.
struct EncodedFrame
{
    Clock::time_point grabStart, encodeStart, encodeEnd;
};

class EncoderTimes
{
public:
    //! The times of the session in slot (0 to SessionSlots - 1).
    static EncoderTimes &of(int slot)
    {
        static EncoderTimes times[SessionSlots];
        return times[slot];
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
    //! When the server began its last grab: a tick of its frame clock.
    Clock::time_point lastGrabStart()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastGrabStart;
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

// The server's encoder itself, its grabs and encodings timed, for the
// session in Slot. The grab waits for the copy to be done, as the server does
// right after it.
template<typename Encoder, int Slot> class TimedEncoder : public Encoder
{
public:
    static huxAbstractVideoEncoder *create() { return new TimedEncoder; }

    bool grabInput() override
    {
        const auto start = Clock::now();
        const bool grabbed = Encoder::grabInput();
        if (QOpenGLContext *context = QOpenGLContext::currentContext())
            context->functions()->glFinish();
        EncoderTimes::of(Slot).grabbed(start);
        return grabbed;
    }
    int update() override
    {
        const auto start = Clock::now();
        const int result = Encoder::update();
        EncoderTimes::of(Slot).encoded(start, Clock::now());
        return result;
    }
};

const QString TimedJpegEncoder = QStringLiteral("latencyBenchJpegEncoder");
const QString TimedX264Encoder = QStringLiteral("latencyBenchX264TestEncoder");

//! The encoder factory's key of a timed encoder for the session in slot.
QString timedEncoderType(const QString &encoder, int slot)
{
    return encoder + QString::number(slot);
}

template<int Slot> void registerTimedEncoders(huxAbstractVideoEncoderFactory *encoders)
{
    encoders->registerEncoderType(timedEncoderType(TimedJpegEncoder, Slot),
                                  &TimedEncoder<qtImageVideoEncoder, Slot>::create);
    encoders->registerEncoderType(timedEncoderType(TimedX264Encoder, Slot),
                                  &TimedEncoder<huxX264TestEncoder, Slot>::create);
}

struct Codec
{
    const char *name;
    QString encoderType; // the timed image encoder or test encoder, without its slot
    int decoderType;
    const char *plugin; // loaded for the decoder, or null
    bool refinesStillPictures; // a second of frames after each change
    // the most the p50 without the repaint may be, in ms, at 1280 x 720 and at 1920 x 1080
    double p50Budget720Ms;
    double p50Budget1080Ms;

    double p50BudgetMs(const QSize &size) const
    {
        return size.height() > 720 ? p50Budget1080Ms : p50Budget720Ms;
    }
};

const Codec Codecs[] = {
    { "jpeg", TimedJpegEncoder, huxVideoDecoderWorker::ImageDecoder, nullptr, false, 25, 33 },
    { "h264-quicksync", TimedX264Encoder, huxVideoDecoderWorker::IntelDecoder, "quickSyncDecoder",
      true, 25, 40 },
    { "h264-cuvid", TimedX264Encoder, huxVideoDecoderWorker::CudaDecoder, "cuvidFrameDecoder", true,
      25, 40 },
};
// the most the p99 without the repaint may be, as a multiple of the p50 without it
constexpr double MostP99ToP50 = 2.0;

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
    // secret: what the server admits this client with; check: how it trusts the server
    Client(const Codec &codec, quint16 port, const QByteArray &secret, QPoint probe,
           const huxTlsPeerCheck &check)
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
        m_workers.start(-1, secret, check);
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

    //! Runs the GUI thread's events until count frame packets came after the last clearArrivals().
    bool awaitFrames(std::size_t count)
    {
        QDeadlineTimer deadline(PictureTimeoutMs);
        while (!deadline.hasExpired()) {
            {
                std::lock_guard<std::mutex> lock(m_watch->mutex);
                if (m_watch->arrivals.size() >= count)
                    return true;
            }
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
    // from the repaint's end to the grab: the wait for the server's frame clock
    std::vector<double> tickWait;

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
        tickWait.push_back(std::max(0.0, msBetween(renderEnd, frame.grabStart)));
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

// What the inputs of one or more sessions gave.
struct InputResults
{
    std::vector<double> latencies; // ms from input to picture
    // the same without the host's repaint of the window (the served
    // application's own drawing), for the absolute budget
    std::vector<double> withoutRepaint;
    // of the inputs whose frames were told apart: without the wait for the frame clock's tick
    std::vector<double> withoutTickWait;
    Stages stages;
    int unmatched = 0;
};

/*!
 * When each input goes, the GUI thread's events running meanwhile. Either a
 * random wait after the last picture (up to maxWaitMs), or, where runs are
 * compared, at phases of the server's frame clock spread evenly over its
 * period: input number i goes at the same phase in every run compared, so
 * that the wait for the clock's next tick, up to a period, weighs alike on
 * each instead of adding its spread to their difference.
 */
class InputPacing
{
public:
    static InputPacing randomWaits(QRandomGenerator *random, double maxWaitMs)
    {
        InputPacing pacing;
        pacing.m_random = random;
        pacing.m_maxWaitMs = maxWaitMs;
        return pacing;
    }
    static InputPacing evenPhases(double periodMs)
    {
        InputPacing pacing;
        pacing.m_periodMs = periodMs;
        return pacing;
    }

    //! Waits until input number index of the session in slot is due.
    void waitBeforeInput(int index, int slot) const
    {
        const auto now = Clock::now();
        auto until = now;
        if (m_random) {
            until += std::chrono::milliseconds(int(m_random->bounded(m_maxWaitMs)));
        } else {
            // the golden ratio's multiples spread the phases evenly, whatever their number
            constexpr double GoldenRatioPart = 0.6180339887498949;
            const double phaseMs = std::fmod(index * GoldenRatioPart, 1.0) * m_periodMs;
            const double sinceTickMs = msBetween(EncoderTimes::of(slot).lastGrabStart(), now);
            // the next time at that phase, a millisecond away at least
            double waitMs =
                std::fmod(phaseMs - std::fmod(sinceTickMs, m_periodMs) + m_periodMs, m_periodMs);
            if (waitMs < 1)
                waitMs += m_periodMs;
            until += std::chrono::microseconds(qint64(waitMs * 1000));
        }
        while (Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    InputPacing() = default;

    QRandomGenerator *m_random = nullptr;
    double m_maxWaitMs = 0;
    double m_periodMs = 0;
};

// The GUI thread's waits look at the client's pictures every millisecond while it exists.
class WakeUp
{
public:
    WakeUp()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(1);
    }

private:
    QTimer m_timer;
};

/*!
 * A session of a run: a new session server for the host and a new client (a
 * new pair of connections; over TLS, each with a handshake of its own and
 * nothing to resume), its encoder timed in its own slot.
 */
class Session
{
public:
    Session(Host &host, const Codec &codec, int slot, bool overTls)
        : m_host(host)
        , m_codec(codec)
        , m_slot(slot)
        , m_overTls(overTls)
    { }
    Q_DISABLE_COPY(Session)

    /*!
     * Makes the host render into this session's texture, starts the server
     * and the client and waits for the first picture; false, with *error.
     */
    bool start(QString *error)
    {
        if (!m_host.renderInto(m_slot)) {
            *error = QStringLiteral("the window could not be rendered into the texture");
            return false;
        }
        m_server.setWidget(&m_host.window, &m_host.texture(m_slot));
        m_server.setVideoEncoderType(timedEncoderType(m_codec.encoderType, m_slot));
        if (m_overTls)
            m_server.setTlsIdentity(tlsTest::serverIdentity());
        if (!m_server.listen(QHostAddress::LocalHost)) {
            *error = QStringLiteral("the server does not listen");
            return false;
        }
        const QByteArray secret = huxAdmissionSecret::generate();
        m_server.admitClient(secret);
        m_client = std::make_unique<Client>(
            m_codec, m_server.serverPort(), secret, m_host.targetCentre(),
            m_overTls ? tlsTest::pinnedTo(tlsTest::serverIdentity()) : huxTlsPeerCheck::plain());
        Clock::time_point seen;
        if (!m_client->awaitColour(m_host.target.colour, &seen)) {
            *error = QStringLiteral("no first picture");
            return false;
        }
        return true;
    }

    /*!
     * Makes the host render into this session's texture only (a scrolling
     * background from its top again, so that every turn shows the same
     * pictures), and waits until the client shows the window as it is and
     * the server's frame clock has run for TurnSettleFrames frames since: its
     * inputs are then met as in the middle of interaction. False, with
     * *error, when the pictures did not come.
     */
    bool takeTurn(QString *error)
    {
        if (!m_host.renderInto(m_slot)) {
            *error = QStringLiteral("the window could not be rendered into the texture");
            return false;
        }
        Clock::time_point seen;
        m_client->clearArrivals();
        if (!m_client->awaitColour(m_host.target.colour, &seen)
            || !m_client->awaitFrames(TurnSettleFrames)) {
            *error = QStringLiteral("no picture of the window as it is");
            return false;
        }
        return true;
    }

    /*!
     * Sends input number index when pacing says (once the session is idle
     * with afterIdle) and adds what it gave to *results; false, with *error,
     * when its picture did not come.
     */
    bool runInput(int index, const InputPacing &pacing, bool afterIdle, InputResults *results,
                  QString *error)
    {
        if (afterIdle && !m_client->awaitQuiet()) {
            *error = QStringLiteral("the session never came to rest");
            return false;
        }
        pacing.waitBeforeInput(index, m_slot);
        EncoderTimes &encoderTimes = EncoderTimes::of(m_slot);
        const QColor next = m_host.target.colour == ColourA ? ColourB : ColourA;
        encoderTimes.clear();
        m_client->clearArrivals();
        const auto sent = Clock::now();
        m_client->send(inputPacket(index, m_host.targetCentre()));
        Clock::time_point seen;
        if (!m_client->awaitColour(next, &seen)) {
            *error = QStringLiteral("an input's picture did not come");
            return false;
        }
        results->latencies.push_back(msBetween(sent, seen));
        // the render the input caused starts after it; any other is not its own
        const double repaint = m_host.lastRenderStart >= sent
            ? msBetween(m_host.lastRenderStart, m_host.lastRenderEnd)
            : 0.0;
        results->withoutRepaint.push_back(results->latencies.back() - repaint);
        // The picture came from the last packet before it, and that
        // packet is the frame encoded last before it came: the one
        // grabbed after the host rendered the change.
        EncodedFrame frame;
        Clock::time_point arrival;
        if (!m_client->arrivalOfPicture(seen, &arrival)
            || !encoderTimes.lastEncodedUntil(arrival, &frame)
            || !results->stages.add(m_host.lastRenderStart, m_host.lastRenderEnd, frame, arrival,
                                    seen))
            ++results->unmatched;
        else
            results->withoutTickWait.push_back(results->latencies.back()
                                               - results->stages.tickWait.back());
        return true;
    }

private:
    Host &m_host;
    const Codec &m_codec;
    const int m_slot;
    const bool m_overTls;
    huxRemoteWindowServer m_server;
    std::unique_ptr<Client> m_client;
};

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

    Host host(size, Host::Still);
    const InputPacing pacing = InputPacing::randomWaits(&random, (afterIdle ? 1 : 2) * periodMs);
    InputResults results;
    {
        const WakeUp wakeUp;
        Session session(host, *codec, 0, false);
        QString error;
        if (!session.start(&error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        for (auto _ : state) {
            for (int input = 0; input < inputs; ++input) {
                if (!session.runInput(input, pacing, afterIdle, &results, &error)) {
                    state.SkipWithError(qPrintable(error));
                    return;
                }
            }
            state.SetIterationTime(1);
        }
    }
    const std::vector<double> &latencies = results.latencies;
    const Stages &stages = results.stages;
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
    state.counters["unmatched"] = double(results.unmatched);
    state.counters["reduced"] = afterIdle && codec->refinesStillPictures ? 1 : 0;
    state.counters["p50_without_repaint_ms"] = percentile(results.withoutRepaint, 50);
    state.counters["p99_without_repaint_ms"] = percentile(results.withoutRepaint, 99);
    state.counters["p50_budget_ms"] = codec->p50BudgetMs(size);
    state.counters["tick_wait_p50_ms"] = percentile(stages.tickWait, 50);
    state.counters["tick_wait_p99_ms"] = percentile(stages.tickWait, 99);
}

/*!
 * The same inputs over TLS and over the plain protocol: in each round a
 * session of each serves the same host at once, as a session with a viewer
 * does (the host renders as much as for one), and their inputs take turns,
 * the order changing with every input; each round starts new sessions.
 */
void BM_LatencyTlsCost(benchmark::State &state, QSize size)
{
    if (!openGlAvailable) {
        state.SkipWithError("no OpenGL share context");
        return;
    }
    if (tlsTest::serverIdentity().isNull()) {
        state.SkipWithError("no TLS identity for the server");
        return;
    }
    const Codec &jpeg = Codecs[0];
    const int inputsPerRound =
        std::max(1, envCount("HUX_LATENCY_TLS_INPUTS", TlsCostInputs) / TlsCostRounds);
    const InputPacing pacing = InputPacing::evenPhases(1000.0 / ClientFrameRate);

    Host host(size, Host::Scrolling);
    host.keepRendering(true);
    InputResults plain;
    InputResults tls;
    const WakeUp wakeUp;
    for (auto _ : state) {
        for (int round = 0; round < TlsCostRounds; ++round) {
            Session overTls(host, jpeg, 0, true);
            Session overPlain(host, jpeg, 1, false);
            QString error;
            // each protocol's session starts first every other round
            const bool started = round % 2 == 0 ? overTls.start(&error) && overPlain.start(&error)
                                                : overPlain.start(&error) && overTls.start(&error);
            if (!started) {
                state.SkipWithError(qPrintable(QStringLiteral("a session: ") + error));
                return;
            }
            for (int turn = 0; turn * TlsCostInputsPerTurn < inputsPerRound; ++turn) {
                // each protocol goes first every other time
                const bool tlsFirst = turn % 2 == 0;
                for (const bool tlsTurn : { tlsFirst, !tlsFirst }) {
                    Session &session = tlsTurn ? overTls : overPlain;
                    const auto failed = [&] {
                        state.SkipWithError(qPrintable(
                            (tlsTurn ? QStringLiteral("over TLS: ") : QStringLiteral("plain: "))
                            + error));
                    };
                    if (!session.takeTurn(&error)) {
                        failed();
                        return;
                    }
                    const int first = turn * TlsCostInputsPerTurn;
                    const int end = std::min(inputsPerRound, first + TlsCostInputsPerTurn);
                    for (int input = first; input < end; ++input) {
                        // the same phases of the frame clock for both protocols
                        const int index = round * inputsPerRound + input;
                        if (!session.runInput(index, pacing, false, tlsTurn ? &tls : &plain,
                                              &error)) {
                            failed();
                            return;
                        }
                    }
                }
            }
        }
        state.SetIterationTime(1);
    }
    const double tlsP50 = percentile(tls.latencies, 50);
    const double plainP50 = percentile(plain.latencies, 50);
    state.counters[TlsP50Counter] = tlsP50;
    state.counters[PlainP50Counter] = plainP50;
    state.counters[TlsAddsCounter] = tlsP50 - plainP50;
    const auto [low, high] = p50DifferenceInterval(tls.latencies, plain.latencies);
    state.counters[TlsAddsLowCounter] = low;
    state.counters[TlsAddsHighCounter] = high;
    state.counters[TlsUntickedCounter] = percentile(tls.withoutTickWait, 50);
    state.counters[PlainUntickedCounter] = percentile(plain.withoutTickWait, 50);
    state.counters[TlsSendCounter] = percentile(tls.stages.send, 50);
    state.counters[PlainSendCounter] = percentile(plain.stages.send, 50);
    state.counters[TlsInputsCounter] = double(tls.latencies.size());
    state.counters[TlsSessionsCounter] = TlsCostRounds;
    state.counters["tls_p99_ms"] = percentile(tls.latencies, 99);
    state.counters["plain_p99_ms"] = percentile(plain.latencies, 99);
    state.counters["unmatched"] = double(tls.unmatched + plain.unmatched);
}

/*!
 * The absolute budget of a configuration, on the latencies without the
 * host's repaint: "; without the repaint p50 ... (budget ...), p99 ...",
 * each figure that misses its budget marked, then the wait for the frame
 * clock's tick inside those times: an input that comes while the clock runs
 * waits up to a period for its next tick, which is what most of a p99 over
 * the p50 in interaction is.
 */
std::string budgetLine(double p50, double p99, double p50Budget, double tickWaitP50,
                       double tickWaitP99)
{
    const double p99Budget = MostP99ToP50 * p50;
    return huxBenchRatioReporter::line(
               "; without the repaint: p50 %.1f ms (budget: at most %.0f ms)", p50, p50Budget)
        + huxBenchRatioReporter::missedMark(p50 <= p50Budget)
        + huxBenchRatioReporter::line(", p99 %.1f ms (budget: at most %.0fx the p50, %.1f ms)", p99,
                                      MostP99ToP50, p99Budget)
        + huxBenchRatioReporter::missedMark(p99 <= p99Budget)
        + huxBenchRatioReporter::line(
               "; the wait for the frame clock's tick in those times: p50 %.1f "
               "ms, p99 %.1f ms (up to a period, %.1f ms)",
               tickWaitP50, tickWaitP99, 1000.0 / ClientFrameRate);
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
        const std::string name = "BM_LatencyTlsCost/" + std::to_string(size.width()) + "x"
            + std::to_string(size.height()) + "/jpeg/scrolling";
        benchmark::RegisterBenchmark(name.c_str(), BM_LatencyTlsCost, size)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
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
    registerTimedEncoders<0>(encoders);
    registerTimedEncoders<1>(encoders);
    openGlAvailable = QOpenGLContext::globalShareContext() != nullptr;
    registerBenchmarks();

    const huxBenchRatioReporter::Summary againstFloor {
        { "p50_ms", "p95_ms", "p99_ms", "floor_ms", "repaint_ms", "grab_ms", "encode_ms", "send_ms",
          "decode_ms", "p50_to_goal", "p99_to_goal", "inputs", "unmatched", "reduced",
          "p50_without_repaint_ms", "p99_without_repaint_ms", "p50_budget_ms", "tick_wait_p50_ms",
          "tick_wait_p99_ms" },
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
                + huxBenchRatioReporter::missedMark(met)
                + budgetLine(f.at(14), f.at(15), f.at(16), f.at(17), f.at(18));
        }
    };
    const huxBenchRatioReporter::Summary tlsCost {
        { TlsP50Counter, PlainP50Counter, TlsAddsCounter, TlsAddsLowCounter, TlsAddsHighCounter,
          TlsUntickedCounter, PlainUntickedCounter, TlsSendCounter, PlainSendCounter,
          TlsInputsCounter, TlsSessionsCounter },
        [](const std::string &name, const std::vector<double> &f) {
            return huxBenchRatioReporter::line(
                       "%s: input to picture p50 %.1f ms over TLS, %.1f ms over the plain "
                       "protocol: TLS adds %+.1f ms (goal: at most %+.1f ms; by chance alone "
                       "between %+.1f and %+.1f ms in 90 %% of resamples); %.0f inputs each, "
                       "taking turns in blocks of %d, %.0f new sessions of each, client pinned to "
                       "the server's certificate, window scrolling every frame; p50 without the "
                       "wait for the frame clock's tick %.1f against %.1f ms (%+.1f), from "
                       "encoded frame to its arrival %.2f against %.2f ms",
                       name.c_str(), f.at(0), f.at(1), f.at(2), MostTlsAddedMs, f.at(3), f.at(4),
                       f.at(9), TlsCostInputsPerTurn, f.at(10), f.at(5), f.at(6), f.at(5) - f.at(6),
                       f.at(7), f.at(8))
                + huxBenchRatioReporter::missedMark(f.at(2) <= MostTlsAddedMs);
        }
    };
    huxBenchRatioReporter reporter({ tlsCost, againstFloor });
    return reporter.run(argc, argv);
}
