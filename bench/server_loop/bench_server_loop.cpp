// The server's video loop against its codec-bound limit, in one run:
//
// - limit: the frames per second the JPEG image encoder allows on this
//   machine, 1 / (grab + encode time per frame), measured with the same steps
//   a video worker takes per frame (lock the texture, grab it into the
//   encoder, finish, unlock, encode), before and after the loop;
// - loop: the frames per second a loopback client receives from a
//   huxRemoteWindowServer serving a 1280 x 720 window, the client asking for
//   the highest frame rate, while the host renders the window into the
//   shared texture every 33 ms.
//
// The goal is a loop at 80 % of the limit or more. Needs OpenGL: run under
// xvfb-run -a.

#include "FramePacket.h"
#include "HeaderPacket.h"
#include "huxRemoteWindowServer.h"
#include "huxSharedGlTexture.h"
#include "qtImageVideoEncoder.h"

#include <QApplication>
#include <QEventLoop>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

const QSize ServedSize(1280, 720);
constexpr int HostFrameIntervalMs = 33;
constexpr int CodecFramesPerMeasurement = 40;
constexpr int WarmUpFrames = 10;
constexpr double Goal = 0.8;

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// A window like a viewer: a toolbar, a list of text lines and a noisy image.
class ServedWindow : public QWidget
{
public:
    ServedWindow()
        : m_image(ServedSize.width() / 2, ServedSize.height() * 3 / 4, QImage::Format_RGB32)
    {
        QRandomGenerator random(7);
        for (int y = 0; y < m_image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x) {
                const int grey = (x * 3 + y * 2) % 200 + int(random.bounded(40));
                line[x] = qRgb(grey, grey, grey + 15);
            }
        }
        resize(ServedSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient background(0, 0, 0, height());
        background.setColorAt(0, QColor(52, 58, 70));
        background.setColorAt(1, QColor(20, 22, 28));
        painter.fillRect(rect(), background);
        painter.fillRect(0, 0, width(), 40, QColor(90, 96, 110));
        painter.setPen(Qt::white);
        for (int row = 0; row < 40; ++row)
            painter.drawText(20, 70 + row * 16,
                             QStringLiteral("Series %1  CT  512 x 512  %2 images")
                                 .arg(row + 1)
                                 .arg(100 + row * 7));
        painter.drawImage(width() / 2 - 20, 60, m_image);
    }

private:
    QImage m_image;
};

// What every benchmark shares: the served window and its texture.
struct Host
{
    ServedWindow window;
    huxSharedGlTexture texture;
};
Host *host = nullptr;

// Seconds per frame of grab and encode, the way a video worker does both.
double codecSecondsPerFrame()
{
    QOpenGLContext *const share = host->texture.shareContext();
    QOffscreenSurface surface;
    surface.setFormat(share->format());
    surface.create();
    QOpenGLContext context;
    context.setFormat(share->format());
    context.setShareContext(share);
    if (!context.create() || !context.makeCurrent(&surface))
        return 0;

    double seconds = 0;
    {
        qtImageVideoEncoder encoder;
        encoder.initialize(ServedSize, 120, 50000);
        for (int frame = -WarmUpFrames; frame < CodecFramesPerMeasurement; ++frame) {
            const auto start = Clock::now();
            {
                QMutexLocker lock(host->texture.mutex());
                encoder.setInput(host->texture.textureSize(), host->texture.textureId());
                if (!encoder.grabInput())
                    return 0;
                context.functions()->glFinish();
            }
            if (encoder.update() != 0)
                return 0;
            if (frame >= 0)
                seconds += secondsBetween(start, Clock::now());
        }
    }
    context.doneCurrent();
    return seconds / CodecFramesPerMeasurement;
}

// A loopback video client reading frame packets in the host's thread, so
// the host's timers and the server's GUI-thread objects keep running.
class LoopbackVideoClient
{
public:
    bool open(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            return false;
        HeaderPacket header;
        header.setStreamType(IPacket::VideoStreamType);
        header.setClientUuid(QUuid::createUuid());
        header.setMaxFrameRate(120); // as fast as the server goes
        header.setInitialBandwidth(50000);
        return header.writePacket(&m_socket, IPacket::NewestStreamVersion) && m_socket.flush();
    }

    // Waits for the next frame packet; false when the connection ended.
    bool nextFrame()
    {
        for (;;) {
            while (IPacket *packet =
                       IPacket::createPacket(&m_socket, IPacket::NewestStreamVersion)) {
                const bool isFrame = packet->type() == IPacket::FramePacketType;
                delete packet;
                if (isFrame)
                    return true;
            }
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            m_events.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    QTcpSocket m_socket;
    QEventLoop m_events;
};

struct Outcome
{
    double deliveredFps = 0;
    double limitFps = 0;
};
Outcome lastOutcome;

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
    {
        huxRemoteWindowServer server;
        server.setWidget(&host->window, &host->texture);
        server.listen(QHostAddress::LocalHost);
        QTimer hostFrames;
        QObject::connect(&hostFrames, &QTimer::timeout,
                         [] { host->texture.updateFromWidget(&host->window); });
        hostFrames.start(HostFrameIntervalMs);

        LoopbackVideoClient client;
        if (!client.open(server.serverPort())) {
            state.SkipWithError("cannot connect to the server");
            return;
        }
        for (int frame = 0; frame < WarmUpFrames; ++frame) {
            if (!client.nextFrame()) {
                state.SkipWithError("the server sent no frames");
                return;
            }
        }
        for (auto _ : state) {
            const auto start = Clock::now();
            if (!client.nextFrame()) {
                state.SkipWithError("the connection ended");
                return;
            }
            const double seconds = secondsBetween(start, Clock::now());
            state.SetIterationTime(seconds);
            loopSeconds += seconds;
            ++frames;
        }
    }

    const double codecAfter = codecSecondsPerFrame();
    const double codecSeconds = codecAfter > 0 ? (codecBefore + codecAfter) / 2 : codecBefore;
    lastOutcome.deliveredFps = double(frames) / loopSeconds;
    lastOutcome.limitFps = 1.0 / codecSeconds;
    state.counters["delivered_fps"] = lastOutcome.deliveredFps;
    state.counters["codec_limit_fps"] = lastOutcome.limitFps;
    state.counters["ratio_to_limit"] = lastOutcome.deliveredFps / lastOutcome.limitFps;
}
BENCHMARK(BM_ServerLoop)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    huxSharedGlTexture::enableSharedContexts();
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("telvora.*.debug=false"));

    std::unique_ptr<Host> environment;
    if (QOpenGLContext::globalShareContext()) {
        environment = std::make_unique<Host>();
        if (environment->texture.updateFromWidget(&environment->window))
            host = environment.get();
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host = nullptr;

    if (lastOutcome.limitFps > 0) {
        const double ratio = lastOutcome.deliveredFps / lastOutcome.limitFps;
        std::printf("server loop: %.1f frames/s delivered, codec-bound limit %.1f frames/s: "
                    "%.0f %% of the limit (goal: at least %.0f %%)\n",
                    lastOutcome.deliveredFps, lastOutcome.limitFps, ratio * 100, Goal * 100);
    }
    return 0;
}
