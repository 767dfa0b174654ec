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
// A third holds the loop over TLS against the same loop over the plain
// protocol, at 1280 x 720 and 1920 x 1080: the CPU time the server's video
// thread (grab, encode, send, and over TLS encrypt) and the JPEG encoder's
// band threads (the compression the video thread hands them) take per frame
// the client receives, from the scheduler's count for those threads. The server
// shows the tests' self-signed identity, the client is pinned to its
// certificate, as a client of a broker with a self-signed certificate is.
// Rounds of TlsCostRoundPairs per protocol take turns, each on a new server
// and a new connection (a full handshake, no session to resume) and each
// measuring CpuFramesPerRound frames after the warm-up. Goal: over TLS at
// most 1.05x the plain protocol's CPU time per frame.
//
// The goal is a loop at 0.95 of its bound or more: the codec limit, or the
// highest frame rate a client may ask for where the codec outruns that rate
// (the loop sends no faster than its clients ask); the result says which. Needs OpenGL:
// scripts/bench runs it under xvfb-run -a without a display; run alone
// without one, it reports that it skipped the loop.

#include "FramePacket.h"
#include "HeaderPacket.h"
#include "PingPacket.h"
#include "huxAdmissionSecret.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchScrollingWindow.h"
#include "huxRemoteWindowServer.h"
#include "huxRemoteWindowServerClient.h"
#include "huxServerConnector.h"
#include "huxSharedGlTexture.h"
#include "huxTlsPeerCheck.h"
#include "qtImageVideoEncoder.h"
#include "tlsTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSslCipher>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>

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
constexpr int CodecFramesPerMeasurement = 40;
constexpr int WarmUpFrames = 10;
constexpr int FrameTimeoutMs = 10000;
constexpr double Goal = 0.8;
// the loop against its bound: grab, encode and send leave it next to nothing
constexpr double LoopGoal = 0.95;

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

// the server's CPU time per frame over TLS against the plain protocol
constexpr int CpuFramesPerRound = 120;
// rounds of each protocol, each on a new connection
constexpr int TlsCostRoundPairs = 5;
constexpr double MostTlsCpuRatio = 1.05;
const char *const PlainCpuCounter = "plain_server_ms_per_frame";
const char *const TlsCpuCounter = "tls_server_ms_per_frame";
const char *const TlsCpuRatioCounter = "tls_to_plain";
const char *const CpuFramesCounter = "frames_per_protocol";
const char *const CpuConnectionsCounter = "connections_per_protocol";
const char *const FrameKbCounter = "kb_per_frame";

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// A served window and its texture.
struct Host
{
    explicit Host(const QSize &size)
        : window(size)
    { }
    huxBenchScrollingWindow window;
    huxSharedGlTexture texture;
};
// What the loop against the codec serves, ServedSize.
Host *host = nullptr;

// The host rendering its window into the texture, in the GUI thread, while it exists.
class HostRendering
{
public:
    explicit HostRendering(Host &rendered)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [&rendered] { rendered.texture.updateFromWidget(&rendered.window); });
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
    const HostRendering rendering(*host);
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
// and noting when each frame packet arrived. It connects as the client
// program does (huxServerConnector), over TLS when its check encrypts.
class LoopbackVideoClient
{
public:
    // secret: what the server admits this client with
    LoopbackVideoClient(quint16 port, const QByteArray &secret,
                        const huxTlsPeerCheck &check = huxTlsPeerCheck::plain())
        : m_secret(secret)
        , m_check(check)
        , m_thread(QThread::create([this, port] { receive(port); }))
    {
        m_thread->start();
    }
    ~LoopbackVideoClient()
    {
        m_stop = true;
        m_thread->requestInterruption(); // ends a connect under way
        m_thread->wait();
    }
    Q_DISABLE_COPY(LoopbackVideoClient)

    //! Frames the server encoded but never sent, as their numbers tell.
    quint32 framesSkipped() const { return m_skipped; }
    //! The bytes of every frame packet received so far.
    quint64 frameBytes() const { return m_frameBytes; }
    //! Whether the connection was made over TLS and its certificate passed the check.
    bool isEncrypted() const { return m_encrypted; }
    //! The TLS cipher suite of the connection, once it is encrypted.
    QString cipher()
    {
        QMutexLocker lock(&m_mutex);
        return m_cipher;
    }

    /*!
     * Waits, keeping the calling thread's events going, until frame number
     * index (from 0) has arrived; its arrival time, or no value when the
     * connection ended or no frame came for FrameTimeoutMs.
     */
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
        // a new socket, so a TLS handshake of its own with nothing to resume
        const std::unique_ptr<QTcpSocket> socket(m_check.isEncrypted() ? new QSslSocket
                                                                       : new QTcpSocket);
        HeaderPacket header;
        header.setStreamType(IPacket::VideoStreamType);
        header.setClientUuid(QUuid::createUuid());
        // as fast as the server goes
        header.setMaxFrameRate(huxRemoteWindowServerClient::MaxFrameRateWish);
        header.setInitialBandwidth(50000);
        header.setAdmissionSecret(m_secret);
        huxServerConnector connector(socket.get(), QStringLiteral("Video"));
        connector.setTlsPeerCheck(m_check);
        if (connector.open(QStringLiteral("127.0.0.1"), port, header, IPacket::NewestStreamVersion)
            == huxServerConnector::Connected) {
            const auto *ssl = qobject_cast<const QSslSocket *>(socket.get());
            if (ssl && ssl->isEncrypted()) {
                QMutexLocker lock(&m_mutex);
                m_cipher = ssl->sessionCipher().name();
            }
            m_encrypted = ssl && ssl->isEncrypted();
            while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
                if (!socket->waitForReadyRead(100))
                    continue;
                while (IPacket *packet =
                           IPacket::createPacket(socket.get(), IPacket::NewestStreamVersion)) {
                    if (packet->type() == IPacket::FramePacketType) {
                        // frame numbers count every frame the server encoded
                        const quint32 id = static_cast<const FramePacket *>(packet)->id();
                        if (m_nextId > 0 && id > m_nextId)
                            m_skipped += id - m_nextId;
                        m_nextId = id + 1;
                        m_frameBytes += packet->packetSizeInBytes(IPacket::NewestStreamVersion);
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
    const huxTlsPeerCheck m_check;
    std::unique_ptr<QThread> m_thread;
    quint32 m_nextId = 0; // receiving thread
    std::atomic<quint32> m_skipped { 0 };
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_ended { false };
    std::atomic<bool> m_encrypted { false };
    std::atomic<quint64> m_frameBytes { 0 };
    QMutex m_mutex;
    std::vector<Clock::time_point> m_arrivals; // under m_mutex
    QString m_cipher; // under m_mutex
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
        const HostRendering rendering(*host);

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
    // the loop sends no faster than its clients ask for, however fast the codec
    const double boundFps =
        std::min(limitFps, double(huxRemoteWindowServerClient::MaxFrameRateWish));
    state.counters[DeliveredCounter] = deliveredFps;
    state.counters[LimitCounter] = limitFps;
    state.counters[RatioCounter] = deliveredFps / boundFps;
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
    const HostRendering rendering(*host);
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

// The threads of this process that Linux knows by name now (the first 15
// characters of it).
QStringList threadsNamed(const QByteArray &name)
{
    const QByteArray comm = name.left(15);
    const QDir tasks(QStringLiteral("/proc/self/task"));
    QStringList threads;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/comm")));
        if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == comm)
            threads.append(task);
    }
    return threads;
}

// The server's connection threads running in this process now: QThreads of
// the class IncomingConnectionHandler, which Linux names after their class.
// Each runs one connection's worker; with one video client, the video
// worker: grab, encode and send (and encrypt, over TLS, since the socket
// lives in that thread).
QStringList serverConnectionThreads()
{
    return threadsNamed(QByteArrayLiteral("IncomingConnectionHandler"));
}

// The JPEG encoder's band threads, which compress most of each frame for the video thread.
QStringList jpegBandThreads()
{
    return threadsNamed(QByteArrayLiteral("huxJpegBands"));
}

// The CPU time a thread of this process has taken so far, in seconds, as the
// scheduler counts it (in nanoseconds, where /proc/.../stat counts clock
// ticks of 10 ms); negative when unknown.
double threadCpuSeconds(const QString &thread)
{
    QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(thread));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    bool isNumber = false;
    const qint64 ns = schedstat.readAll().split(' ').value(0).toLongLong(&isNumber);
    return isNumber ? double(ns) / 1e9 : -1;
}

// The CPU time each of the band threads has taken so far, by thread; a thread
// that ended in between is left out (one that started has taken nothing before).
QHash<QString, double> bandThreadCpuSeconds()
{
    QHash<QString, double> seconds;
    for (const QString &thread : jpegBandThreads()) {
        const double taken = threadCpuSeconds(thread);
        if (taken >= 0)
            seconds.insert(thread, taken);
    }
    return seconds;
}

double bandCpuSecondsBetween(const QHash<QString, double> &before,
                             const QHash<QString, double> &after)
{
    double seconds = 0;
    for (auto thread = after.cbegin(); thread != after.cend(); ++thread)
        seconds += thread.value() - before.value(thread.key(), 0.);
    return seconds;
}

struct ServerCpu
{
    double seconds = 0;
    int frames = 0;
    quint32 dropped = 0; // encoded and never sent
    quint64 bytes = 0; // of the frames sent
    QString cipher; // over TLS
};

/*!
 * One round of the loop on a new server and a new connection (a TLS
 * handshake of its own, nothing to resume): the CPU time the server's video
 * thread and the JPEG band threads take while the client receives
 * CpuFramesPerRound frames after the warm-up, added to *total. False, with
 * *error, when the round failed.
 */
bool measureServerCpu(Host &served, bool overTls, ServerCpu *total, QString *error)
{
    // every round shows the same pictures, whatever its protocol
    served.window.scrollToTop();
    huxRemoteWindowServer server;
    server.setWidget(&served.window, &served.texture);
    if (overTls)
        server.setTlsIdentity(tlsTest::serverIdentity());
    if (!server.listen(QHostAddress::LocalHost)) {
        *error = QStringLiteral("the server does not listen");
        return false;
    }
    const HostRendering rendering(served);
    const QByteArray secret = huxAdmissionSecret::generate();
    server.admitClient(secret);
    LoopbackVideoClient client(server.serverPort(), secret,
                               overTls ? tlsTest::pinnedTo(tlsTest::serverIdentity())
                                       : huxTlsPeerCheck::plain());
    std::size_t frame = 0;
    Clock::time_point arrival;
    for (; frame < std::size_t(WarmUpFrames); ++frame) {
        if (!client.awaitFrame(frame, &arrival)) {
            *error = QStringLiteral("the server sent no frames");
            return false;
        }
    }
    if (client.isEncrypted() != overTls) {
        *error = QStringLiteral("the connection is not what the round measures");
        return false;
    }
    total->cipher = client.cipher();
    const QStringList threads = serverConnectionThreads();
    if (threads.size() != 1) {
        *error = QStringLiteral("%1 server connection threads, not one").arg(threads.size());
        return false;
    }
    const quint32 droppedBefore = client.framesSkipped();
    const quint64 bytesBefore = client.frameBytes();
    const double cpuBefore = threadCpuSeconds(threads.front());
    const QHash<QString, double> bandCpuBefore = bandThreadCpuSeconds();
    frame += CpuFramesPerRound - 1;
    if (!client.awaitFrame(frame, &arrival)) {
        *error = QStringLiteral("the connection ended or the frames stopped");
        return false;
    }
    const double cpuAfter = threadCpuSeconds(threads.front());
    const QHash<QString, double> bandCpuAfter = bandThreadCpuSeconds();
    if (cpuBefore < 0 || cpuAfter < 0) {
        *error = QStringLiteral("no CPU time of the server's thread (/proc/self/task/*/schedstat)");
        return false;
    }
    total->seconds += cpuAfter - cpuBefore + bandCpuSecondsBetween(bandCpuBefore, bandCpuAfter);
    total->frames += CpuFramesPerRound;
    total->dropped += client.framesSkipped() - droppedBefore;
    total->bytes += client.frameBytes() - bytesBefore;
    return true;
}

void BM_ServerLoopTlsCost(benchmark::State &state, QSize size)
{
    if (!host) {
        state.SkipWithError("no OpenGL share context (run under xvfb-run -a)");
        return;
    }
    if (tlsTest::serverIdentity().isNull()) {
        state.SkipWithError("no TLS identity for the server");
        return;
    }
    Host served(size);
    if (!served.texture.updateFromWidget(&served.window)) {
        state.SkipWithError("the window could not be rendered into the texture");
        return;
    }
    ServerCpu plain;
    ServerCpu tls;
    bool tlsFirst = false;
    for (auto _ : state) {
        // each protocol goes first every other time: the second finds the caches the first left
        for (const bool overTls : { tlsFirst, !tlsFirst }) {
            QString error;
            if (!measureServerCpu(served, overTls, overTls ? &tls : &plain, &error)) {
                state.SkipWithError(qPrintable(
                    (overTls ? QStringLiteral("over TLS: ") : QStringLiteral("plain: ")) + error));
                return;
            }
        }
        tlsFirst = !tlsFirst;
    }
    const double plainMs = 1000 * plain.seconds / plain.frames;
    const double tlsMs = 1000 * tls.seconds / tls.frames;
    state.counters[PlainCpuCounter] = plainMs;
    state.counters[TlsCpuCounter] = tlsMs;
    state.counters[TlsCpuRatioCounter] = tlsMs / plainMs;
    state.counters[CpuFramesCounter] = plain.frames;
    state.counters[CpuConnectionsCounter] = double(state.iterations());
    state.SetLabel(tls.cipher.toStdString());
    state.counters[FrameKbCounter] =
        double(plain.bytes + tls.bytes) / (plain.frames + tls.frames) / 1024;
    state.counters["plain_frames_dropped"] = plain.dropped;
    state.counters["tls_frames_dropped"] = tls.dropped;
}

void registerTlsCostBenchmarks()
{
    for (const QSize size : { QSize(1280, 720), QSize(1920, 1080) }) {
        const std::string name = "BM_ServerLoopTlsCost/" + std::to_string(size.width()) + "x"
            + std::to_string(size.height());
        benchmark::RegisterBenchmark(name.c_str(), BM_ServerLoopTlsCost, size)
            ->Iterations(TlsCostRoundPairs)
            ->Unit(benchmark::kSecond);
    }
}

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
        environment = std::make_unique<Host>(ServedSize);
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
                       name.c_str(), values.at(2), values.at(1), values.at(0), RefusedPeerCount,
                       Goal)
                + huxBenchRatioReporter::missedMark(values.at(2) >= Goal);
        }
    };
    const huxBenchRatioReporter::Summary codecLimit {
        { DeliveredCounter, LimitCounter, RatioCounter },
        [](const std::string &name, const std::vector<double> &values) {
            const int highestWish = huxRemoteWindowServerClient::MaxFrameRateWish;
            // a codec faster than the clients' highest rate is not what bounds the loop
            const bool codecBound = values.at(1) < highestWish;
            return huxBenchRatioReporter::line(
                       "%s: delivers %.2fx %s (%.1f frames/s; the codec's limit %.1f; clients "
                       "ask for at most %d; window changing every frame, %d x %d; goal: at "
                       "least %.2fx)",
                       name.c_str(), values.at(2),
                       codecBound ? "the codec limit"
                                  : "the clients' highest rate, which the codec outruns",
                       values.at(0), values.at(1), highestWish, ServedSize.width(),
                       ServedSize.height(), LoopGoal)
                + huxBenchRatioReporter::missedMark(values.at(2) >= LoopGoal);
        }
    };
    const huxBenchRatioReporter::Summary tlsCost {
        { TlsCpuRatioCounter, TlsCpuCounter, PlainCpuCounter, CpuFramesCounter,
          CpuConnectionsCounter, FrameKbCounter },
        [](const std::string &name, const std::vector<double> &values) {
            return huxBenchRatioReporter::line(
                       "%s: a frame over TLS takes %.2fx the server CPU time of one over the "
                       "plain protocol (%.2f against %.2f ms of the video and band threads per "
                       "frame sent, %.0f frames of %.0f KB on average each over %.0f new "
                       "connections, window changing every frame, client pinned to the server's "
                       "certificate; goal: at most %.2fx)",
                       name.c_str(), values.at(0), values.at(1), values.at(2), values.at(3),
                       values.at(5), values.at(4), MostTlsCpuRatio)
                + huxBenchRatioReporter::missedMark(values.at(0) <= MostTlsCpuRatio);
        }
    };
    registerTlsCostBenchmarks();
    huxBenchRatioReporter reporter({ refusedPeers, codecLimit, tlsCost });
    const int exitCode = reporter.run(argc, argv);
    host = nullptr;
    return exitCode;
}
