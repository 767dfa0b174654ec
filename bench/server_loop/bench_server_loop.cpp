// The server's video loop against its codec-bound limit, in one run:
//
// - limit: the frames per second the JPEG image encoder allows on this
//   machine, 1 / (grab + encode time per frame), measured with the same steps
//   a video worker takes per frame (lock the texture, grab it into the
//   encoder, finish, unlock, encode) in a thread of its own, as a worker
//   runs, while the host renders its window as during the loop; before and
//   after the loop;
// - loop: the frames per second a loopback client (in a thread of its own,
//   as a client on another machine) receives from a huxRemoteWindowServer
//   serving a 1920 x 1080 window, the client asking for the highest frame
//   rate, while the host scrolls the window and renders it into the shared
//   texture more often than the server grabs it: every frame the server
//   grabs shows a new picture, as while a user scrolls through a study.
//
// A second benchmark holds the same loop against itself: the frames per
// second the client receives while RefusedPeerCount peers without an admission
// secret connect again and again (each sends a header and a burst of input,
// and is closed by the server), against the rate of the same client alone,
// before and after. Goal: at least 0.8 of the rate alone.
//
// The goal is a loop at 0.8 of the codec limit or more. The window is large
// enough that the codec, not the highest frame rate a client may ask for,
// bounds the loop; where a machine encodes faster than that rate, the rate's
// timer would be measured instead, and the result says so. Needs OpenGL:
// scripts/bench runs it under xvfb-run -a without a display; run alone
// without one, it reports that it skipped the loop.

#include "FramePacket.h"
#include "HeaderPacket.h"
#include "PingPacket.h"
#include "huxAdmissionSecret.h"
#include "huxBenchRatioReporter.h"
#include "huxRemoteWindowServer.h"
#include "huxRemoteWindowServerClient.h"
#include "huxSharedGlTexture.h"
#include "qtImageVideoEncoder.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QSize ServedSize(1920, 1080);
// The host renders its window this often: faster than the server can grab
// it, so that no grab finds the picture it grabbed before.
constexpr int HostFrameIntervalMs = 4;
constexpr int ScrollPixelsPerPicture = 3;
constexpr int CodecFramesPerMeasurement = 40;
constexpr int WarmUpFrames = 10;
constexpr int FrameTimeoutMs = 10000;
constexpr double Goal = 0.8;

// peers without a secret that try the server at once
constexpr int RefusedPeerCount = 30;
// how long a refused peer waits before it tries again
constexpr int RetryPauseMs = 20;
constexpr int FramesPerRateMeasurement = 60;

const char *const DeliveredCounter = "delivered_fps";
const char *const AloneCounter = "alone_fps";
const char *const AttackedCounter = "with_refused_peers_fps";
const char *const AttackRatioCounter = "ratio_to_alone";
const char *const LimitCounter = "codec_limit_fps";
const char *const RatioCounter = "ratio_to_limit";

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// A window like a viewer while a user scrolls: a toolbar over a list of text
// lines beside a noisy image, list and image moving up by a few pixels with
// every picture painted. Like a viewer, it paints its document once and then
// shows the part scrolled to.
class ServedWindow : public QWidget
{
public:
    ServedWindow()
        : m_document(ServedSize.width(), ServedSize.height() * 3, QImage::Format_RGB32)
    {
        paintDocument();
        resize(ServedSize);
    }

    int picturesPainted() const { return m_pictures; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // the document scrolls through its first two thirds and starts again
        const int scrollRange = m_document.height() - height();
        const int scrolled = (m_pictures++ * ScrollPixelsPerPicture) % scrollRange;
        QPainter painter(this);
        painter.drawImage(QPoint(0, ToolbarHeight), m_document,
                          QRect(0, scrolled, width(), height() - ToolbarHeight));
        painter.fillRect(0, 0, width(), ToolbarHeight, QColor(90, 96, 110));
        painter.setPen(Qt::white);
        painter.drawText(20, 26, QStringLiteral("Series list"));
    }

private:
    static constexpr int ToolbarHeight = 40;

    void paintDocument()
    {
        QPainter painter(&m_document);
        QLinearGradient background(0, 0, 0, m_document.height());
        background.setColorAt(0, QColor(52, 58, 70));
        background.setColorAt(1, QColor(20, 22, 28));
        painter.fillRect(m_document.rect(), background);

        constexpr int RowHeight = 16;
        painter.setPen(Qt::white);
        for (int row = 0; row * RowHeight < m_document.height(); ++row)
            painter.drawText(20, 20 + row * RowHeight,
                             QStringLiteral("Series %1  CT  512 x 512  %2 images")
                                 .arg(row + 1)
                                 .arg(100 + row * 7));

        QImage image(ServedSize.width() / 2, ServedSize.height() * 3 / 4, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = (x * 3 + y * 2) % 200 + int(random.bounded(40));
                line[x] = qRgb(grey, grey, grey + 15);
            }
        }
        for (int top = 20; top < m_document.height(); top += image.height() + 40)
            painter.drawImage(m_document.width() / 2 - 20, top, image);
    }

    QImage m_document;
    int m_pictures = 0;
};

// What every benchmark shares: the served window and its texture.
struct Host
{
    ServedWindow window;
    huxSharedGlTexture texture;
};
Host *host = nullptr;

// The host rendering its window into the texture, in the GUI thread, while it exists.
class HostRendering
{
public:
    HostRendering()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [] { host->texture.updateFromWidget(&host->window); });
        m_timer.start(HostFrameIntervalMs);
    }

private:
    QTimer m_timer;
};

// Seconds per frame of grab and encode, the way a video worker does both,
// on a surface made in the GUI thread. Worker thread.
double codecSecondsPerFrameInThisThread(QOffscreenSurface *surface)
{
    QOpenGLContext *const share = host->texture.shareContext();
    QOpenGLContext context;
    context.setFormat(share->format());
    context.setShareContext(share);
    if (!context.create() || !context.makeCurrent(surface))
        return 0;

    double seconds = 0;
    bool measured = false;
    {
        qtImageVideoEncoder encoder;
        encoder.initialize(ServedSize, 120, 50000);
        for (int frame = -WarmUpFrames; frame < CodecFramesPerMeasurement; ++frame) {
            const auto start = Clock::now();
            {
                QMutexLocker lock(host->texture.mutex());
                encoder.setInput(host->texture.textureSize(), host->texture.textureId());
                if (!encoder.grabInput())
                    break;
                context.functions()->glFinish();
            }
            if (encoder.update() != 0)
                break;
            if (frame >= 0)
                seconds += secondsBetween(start, Clock::now());
            if (frame + 1 == CodecFramesPerMeasurement)
                measured = true;
        }
    }
    context.doneCurrent();
    return measured ? seconds / CodecFramesPerMeasurement : 0;
}

// The same in a thread of its own, while the host renders its window; 0 when
// the encoder failed.
double codecSecondsPerFrame()
{
    QOffscreenSurface surface;
    surface.setFormat(host->texture.shareContext()->format());
    surface.create();
    const HostRendering rendering;
    double seconds = 0;
    const std::unique_ptr<QThread> worker(QThread::create(
        [&seconds, &surface] { seconds = codecSecondsPerFrameInThisThread(&surface); }));
    worker->start();
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker->wait();
    return seconds;
}

// A video client on the loopback interface, reading in a thread of its own
// and noting when each frame packet arrived.
class LoopbackVideoClient
{
public:
    // secret: what the server admits this client with
    LoopbackVideoClient(quint16 port, const QByteArray &secret)
        : m_secret(secret)
        , m_thread(QThread::create([this, port] { receive(port); }))
    {
        m_thread->start();
    }
    ~LoopbackVideoClient()
    {
        m_stop = true;
        m_thread->wait();
    }
    Q_DISABLE_COPY(LoopbackVideoClient)

    /*!
     * Waits, keeping the calling thread's events going, until frame number
     * index (from 0) has arrived; its arrival time, or no value when the
     * connection ended or no frame came for FrameTimeoutMs.
     */
    //! Frames the server encoded but never sent, as their numbers tell.
    quint32 framesSkipped() const { return m_skipped; }

    bool awaitFrame(std::size_t index, Clock::time_point *arrival)
    {
        QDeadlineTimer deadline(FrameTimeoutMs);
        for (;;) {
            {
                QMutexLocker lock(&m_mutex);
                if (index < m_arrivals.size()) {
                    *arrival = m_arrivals[index];
                    return true;
                }
            }
            if (m_ended || deadline.hasExpired())
                return false;
            // the host's frame timer wakes this up often enough
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    void receive(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        HeaderPacket header;
        header.setStreamType(IPacket::VideoStreamType);
        header.setClientUuid(QUuid::createUuid());
        // as fast as the server goes
        header.setMaxFrameRate(huxRemoteWindowServerClient::MaxFrameRateWish);
        header.setInitialBandwidth(50000);
        header.setAdmissionSecret(m_secret);
        if (socket.waitForConnected(5000)
            && header.writePacket(&socket, IPacket::NewestStreamVersion) && socket.flush()) {
            while (!m_stop && socket.state() == QAbstractSocket::ConnectedState) {
                if (!socket.waitForReadyRead(100))
                    continue;
                while (IPacket *packet =
                           IPacket::createPacket(&socket, IPacket::NewestStreamVersion)) {
                    if (packet->type() == IPacket::FramePacketType) {
                        // frame numbers count every frame the server encoded
                        const quint32 id = static_cast<const FramePacket *>(packet)->id();
                        if (m_nextId > 0 && id > m_nextId)
                            m_skipped += id - m_nextId;
                        m_nextId = id + 1;
                        QMutexLocker lock(&m_mutex);
                        m_arrivals.push_back(Clock::now());
                    }
                    delete packet;
                }
            }
        }
        m_ended = true;
    }

    const QByteArray m_secret;
    std::unique_ptr<QThread> m_thread;
    quint32 m_nextId = 0; // receiving thread
    std::atomic<quint32> m_skipped { 0 };
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_ended { false };
    QMutex m_mutex;
    std::vector<Clock::time_point> m_arrivals; // under m_mutex
};

// Peers that know no admission secret, each in a thread of its own: connect,
// send a header with a secret of its own and a burst of keys, wait for the
// server to close the connection, and again, until destroyed.
class RefusedPeers
{
public:
    explicit RefusedPeers(quint16 port)
    {
        for (int i = 0; i < RefusedPeerCount; ++i) {
            m_threads.emplace_back(QThread::create([this, port] { tryAgainAndAgain(port); }));
            m_threads.back()->start();
        }
    }
    ~RefusedPeers()
    {
        m_stop = true;
        for (const auto &thread : m_threads)
            thread->wait();
    }
    Q_DISABLE_COPY(RefusedPeers)

    int attempts() const { return m_attempts; }

private:
    void tryAgainAndAgain(quint16 port)
    {
        HeaderPacket header;
        header.setStreamType(IPacket::InputStreamType);
        header.setClientUuid(QUuid::createUuid());
        header.setAdmissionSecret(huxAdmissionSecret::generate());
        QByteArray burst;
        {
            QBuffer buffer(&burst);
            buffer.open(QIODevice::WriteOnly);
            header.writePacket(&buffer, IPacket::NewestStreamVersion);
            PingPacket ping;
            for (int i = 0; i < 20; ++i)
                ping.writePacket(&buffer, IPacket::NewestStreamVersion);
        }
        while (!m_stop) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(1000))
                continue;
            ++m_attempts;
            socket.write(burst);
            socket.flush();
            // the server closes it; a bound all the same, so that a stop is heard
            while (!m_stop && socket.state() == QAbstractSocket::ConnectedState)
                socket.waitForDisconnected(100);
            // a client program tries again after a pause, not in a tight loop
            QThread::msleep(RetryPauseMs);
        }
    }

    std::vector<std::unique_ptr<QThread>> m_threads;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_attempts { 0 };
};

// Frames per second the client receives over the next frames frames, from
// frame *next on; 0 when they did not come.
double receivedRate(LoopbackVideoClient &client, std::size_t *next, int frames)
{
    Clock::time_point first;
    Clock::time_point last;
    if (!client.awaitFrame((*next)++, &first))
        return 0;
    for (int i = 0; i < frames; ++i) {
        if (!client.awaitFrame((*next)++, &last))
            return 0;
    }
    return frames / secondsBetween(first, last);
}

void BM_ServerLoop(benchmark::State &state)
{
    if (!host) {
        state.SkipWithError("no OpenGL share context (run under xvfb-run -a)");
        return;
    }
    const double codecBefore = codecSecondsPerFrame();
    if (codecBefore <= 0) {
        state.SkipWithError("the image encoder failed");
        return;
    }

    double loopSeconds = 0;
    std::int64_t frames = 0;
    int picturesBefore = 0;
    {
        huxRemoteWindowServer server;
        server.setWidget(&host->window, &host->texture);
        server.listen(QHostAddress::LocalHost);
        const HostRendering rendering;

        const QByteArray secret = huxAdmissionSecret::generate();
        server.admitClient(secret);
        LoopbackVideoClient client(server.serverPort(), secret);
        Clock::time_point last;
        std::size_t frame = 0;
        for (; frame < WarmUpFrames; ++frame) {
            if (!client.awaitFrame(frame, &last)) {
                state.SkipWithError("the server sent no frames");
                return;
            }
        }
        picturesBefore = host->window.picturesPainted();
        const auto loopStart = Clock::now();
        for (auto _ : state) {
            Clock::time_point arrival;
            if (!client.awaitFrame(frame++, &arrival)) {
                state.SkipWithError("the connection ended or the frames stopped");
                return;
            }
            const double seconds = secondsBetween(last, arrival);
            last = arrival;
            state.SetIterationTime(seconds);
            loopSeconds += seconds;
            ++frames;
        }
        state.counters["frames_dropped"] = double(client.framesSkipped());
        const double hostSeconds = secondsBetween(loopStart, Clock::now());
        state.counters["host_pictures_per_s"] =
            double(host->window.picturesPainted() - picturesBefore) / hostSeconds;
    }

    const double codecAfter = codecSecondsPerFrame();
    const double codecSeconds = codecAfter > 0 ? (codecBefore + codecAfter) / 2 : codecBefore;
    const double deliveredFps = double(frames) / loopSeconds;
    const double limitFps = 1.0 / codecSeconds;
    state.counters[DeliveredCounter] = deliveredFps;
    state.counters[LimitCounter] = limitFps;
    state.counters[RatioCounter] = deliveredFps / limitFps;
}
BENCHMARK(BM_ServerLoop)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_ServerLoopWithRefusedPeers(benchmark::State &state)
{
    if (!host) {
        state.SkipWithError("no OpenGL share context (run under xvfb-run -a)");
        return;
    }
    huxRemoteWindowServer server;
    server.setWidget(&host->window, &host->texture);
    server.listen(QHostAddress::LocalHost);
    const HostRendering rendering;
    const QByteArray secret = huxAdmissionSecret::generate();
    server.admitClient(secret);
    LoopbackVideoClient client(server.serverPort(), secret);

    std::size_t next = 0;
    Clock::time_point warm;
    for (; next < std::size_t(WarmUpFrames); ++next) {
        if (!client.awaitFrame(next, &warm)) {
            state.SkipWithError("the server sent no frames");
            return;
        }
    }
    double alone = 0;
    double attacked = 0;
    int attempts = 0;
    int rounds = 0;
    for (auto _ : state) {
        // alone, attacked, alone again: the reference on both sides of the attack
        const double before = receivedRate(client, &next, FramesPerRateMeasurement);
        double during = 0;
        {
            const RefusedPeers peers(server.serverPort());
            during = receivedRate(client, &next, FramesPerRateMeasurement);
            attempts += peers.attempts();
        }
        const double after = receivedRate(client, &next, FramesPerRateMeasurement);
        if (before <= 0 || during <= 0 || after <= 0) {
            state.SkipWithError("the frames stopped");
            return;
        }
        alone += (before + after) / 2;
        attacked += during;
        ++rounds;
        state.SetIterationTime(3 * FramesPerRateMeasurement / ((before + after) / 2));
    }
    state.counters[AloneCounter] = alone / rounds;
    state.counters[AttackedCounter] = attacked / rounds;
    state.counters[AttackRatioCounter] = attacked / alone;
    state.counters["refused_connections"] = double(attempts) / rounds;
}
BENCHMARK(BM_ServerLoopWithRefusedPeers)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // without a display there is no OpenGL: the loop is skipped, not aborted
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    huxSharedGlTexture::enableSharedContexts();
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("telvora.*.debug=false"));

    std::unique_ptr<Host> environment;
    if (QOpenGLContext::globalShareContext()) {
        environment = std::make_unique<Host>();
        if (environment->texture.updateFromWidget(&environment->window))
            host = environment.get();
    }

    const huxBenchRatioReporter::Summary refusedPeers {
        { AloneCounter, AttackedCounter, AttackRatioCounter },
        [](const std::string &name, const std::vector<double> &values) {
            return huxBenchRatioReporter::line(
                       "%s: delivers %.2fx the rate of the same client alone (%.1f of %.1f "
                       "frames/s while %d peers without a secret try again and again; "
                       "goal: at least %.2fx)",
                       name.c_str(), values.at(2), values.at(1), values.at(0),
                       RefusedPeerCount, Goal)
                + huxBenchRatioReporter::missedMark(values.at(2) >= Goal);
        }
    };
    const huxBenchRatioReporter::Summary codecLimit {
        { DeliveredCounter, LimitCounter, RatioCounter },
        [](const std::string &name, const std::vector<double> &values) {
            const int highestWish = huxRemoteWindowServerClient::MaxFrameRateWish;
            // a codec faster than the clients' highest rate is not what bounds the loop
            const char *bound = values.at(1) < highestWish
                ? ""
                : "; NOT CODEC-BOUND: the codec outruns the clients' highest rate";
            return huxBenchRatioReporter::line(
                       "%s: delivers %.2fx the codec limit (%.1f of %.1f frames/s; clients ask "
                       "for at most %d; window changing every frame, %d x %d%s; goal: at least "
                       "%.2fx)",
                       name.c_str(), values.at(2), values.at(0), values.at(1), highestWish,
                       ServedSize.width(), ServedSize.height(), bound, Goal)
                + huxBenchRatioReporter::missedMark(values.at(2) >= Goal);
        }
    };
    huxBenchRatioReporter reporter({ refusedPeers, codecLimit });
    const int exitCode = reporter.run(argc, argv);
    host = nullptr;
    return exitCode;
}
