// Sizing a host: what each session of the demo session server costs the
// host, and whether N of them keep their frame rate, with the programs of the
// tree: the broker (telvora-broker) starts one session server
// (telvora-server-desktop, its window animated with TELVORA_DEMO_ANIMATE)
// per session, and each session has a viewer of its own
// (bench_sessions_viewer: the client library's workers with the image
// decoder, receiving and decoding every frame without drawing it, so that
// no view's drawing counts against the host).
//
// BM_Sessions, for N = 1, 2, 4 and 8 sessions at 800 x 600 and 1280 x 720:
// once every viewer has its first picture and the sessions have settled, the
// frames each viewer received and the CPU time of each program
// (/proc/<pid>/stat) over HUX_SESSIONS_SECONDS seconds (10 unless given).
// Each row gives the frame rate per session (lowest and median), the CPU time
// per frame of the session servers, of the X server that shows their windows
// (when it is one the bench can find) and of the viewers, the session
// servers' resident memory per session and the machine's load average.
//
// Goal at 800 x 600: each session keeps at least 25 frames per second while
// there are no more sessions than the machine has cores (8 sessions on 8
// cores); printed as the ratio of the lowest rate to the goal. Frame rates
// suffer on a loaded machine; the CPU time per frame much less.
//
// Each row also holds the session servers' CPU time per frame to the server's
// work on a frame measured alone, in this program before the sessions start:
// the grab of a texture of the demo window's picture, of the session's size,
// as the video thread grabs the host's texture, and its encoding with the
// server's encoder (qtImageVideoEncoder: the banded JPEG compressor at its
// default quality), the CPU time of this whole process over a second of
// frames. The session servers' own figure leaves out the served
// application's drawing, the CPU time of their main threads (the demo
// window's repaint of its animated status line, its render into the shared
// texture and the upload, the event loop), which is printed on its own.
// Goal: at most 1.5x the work alone, while there are no more sessions than
// cores.
//
// BM_Client, one 800 x 600 session as above with the telvora-client program
// (the image decoder) for viewer, once with the OpenGL view and once with the
// Direct3D view (--directx): the client's CPU time per frame received, to
// the client's work on a frame measured alone in this program: the JPEG file
// of the same picture decoded by the client's image decoder
// (qtImageVideoDecoder) and uploaded into a texture as the decoder worker
// does for the OpenGL view (renderOutputToTexture() and glFinish()), or, for
// the Direct3D view, handed over (copyOutputBGRA()) and copied into the
// view's surface. Goal: at most 2x the work alone. The client's drawing is
// the graphics processor's work on a host that has one; with Mesa's software
// rasterizer (llvmpipe) it is the client's CPU time, and the goal is missed
// for that reason (see the README's "Sizing a host"): the CPU time of the
// rasterizer's threads (named llvmpipe-N) is printed beside.
//
// HUX_SESSIONS_SMOKE=1 makes a smoke run: the rows are printed but not held
// to the goals, so that only a failure to measure ends it with an error.
//
// Without a display the program starts itself again under xvfb-run.

#include "brokerRun.h"
#include "clientProgramRun.h"
#include "huxBenchHostTexture.h"
#include "huxBenchOffscreenGl.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxDemoWorkstationWindow.h"
#include "huxTestProgram.h"
#include "processFigures.h"
#include "qtImageVideoDecoder.h"
#include "qtImageVideoEncoder.h"
#include "testPorts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSize>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

using namespace testSupport;

namespace {

constexpr double GoalFramesPerSecond = 25;
const QSize GoalSize(800, 600);
constexpr int StartMs = 120000; // until every viewer has its first picture
constexpr int SettleMs = 2000; // the sessions' start-up work after their first pictures
constexpr int AnswerMs = 10000; // a viewer's answer to a question for its counts
// the most CPU time per frame, to the work on the same frame measured alone
constexpr double ServerGoalRatio = 1.5;
constexpr double ClientGoalRatio = 2.0;
// the client programs' defaults, as bench_sessions_viewer takes them
constexpr int FrameRate = 30;
constexpr int BandwidthKbits = 20000;
// the names of the threads in which Mesa's software rasterizer draws
const QByteArray MesaRasterizerThreads = QByteArrayLiteral("llvmpipe-");

// The OpenGL context of the work measured alone, when the display has one.
huxBenchOffscreenGl *gl = nullptr;

int measuredSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("HUX_SESSIONS_SECONDS");
    return seconds > 0 ? seconds : 10;
}

bool isSmokeRun()
{
    return qEnvironmentVariableIntValue("HUX_SESSIONS_SMOKE") == 1;
}

// Wall time over which the work on a frame is measured alone.
double aloneSeconds()
{
    return isSmokeRun() ? 0.3 : 1.0;
}

// Runs the event loop for ms (the programs' output is read meanwhile).
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The CPU time of this process so far, all its threads; -1 when unknown.
double processCpuSeconds()
{
    timespec now {};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return -1;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The CPU time of this process (all its threads: the JPEG band threads,
// Mesa's) per run of work, in milliseconds: work runs once unmeasured (its
// buffers, pools and caches), then over and over for seconds of wall time, at
// least 10 times. -1 when a run failed.
double cpuMsPerRun(double seconds, const std::function<bool()> &work)
{
    if (!work())
        return -1;
    QElapsedTimer clock;
    clock.start();
    const double start = processCpuSeconds();
    int runs = 0;
    while (runs < 10 || clock.nsecsElapsed() < qint64(seconds * 1e9)) {
        if (!work())
            return -1;
        ++runs;
    }
    const double end = processCpuSeconds();
    return start < 0 || end < 0 ? -1 : 1000 * (end - start) / runs;
}

// The demo session server's window at size as the animated one shows it, its
// status line showing a time.
QImage demoWindowPicture(const QSize &size)
{
    huxDemoWorkstationWindow window;
    window.resize(size);
    if (auto *status = window.findChild<QLabel *>(QStringLiteral("status")))
        status->setText(QTime(12, 34, 56, 789).toString(QStringLiteral("hh:mm:ss.zzz")));
    return window.grab().toImage();
}

// The session server's work on one frame of the demo window, measured alone.
struct ServerAlone
{
    double msPerFrame = -1;
    QByteArray jpeg; // the frame as the server sends it
};

// The grab of the host's texture and the encoding, as the video thread does
// them, with the server's encoder and settings; false, with error saying
// why, on failure.
bool measureServerAlone(const QSize &size, ServerAlone *alone, QString *error)
{
    if (!gl || !gl->isReady()) {
        *error = QStringLiteral("no OpenGL context for the work measured alone");
        return false;
    }
    const QImage picture = demoWindowPicture(size);
    if (picture.size() != size) {
        *error = QStringLiteral("the demo window's picture is not of the session's size");
        return false;
    }
    huxBenchHostTexture texture(gl->context().functions(), picture);
    qtImageVideoEncoder encoder; // the session server's encoder when none is named
    encoder.initialize(size, FrameRate, BandwidthKbits);
    alone->msPerFrame = cpuMsPerRun(
        aloneSeconds(), [&] { return texture.grabInto(&encoder) && encoder.update() == 0; });
    if (alone->msPerFrame < 0) {
        *error = QStringLiteral("the grab or the encoding of the frame measured alone failed");
        return false;
    }
    alone->jpeg = encoder.encodedOutput();
    return true;
}

enum class View { OpenGL, Direct3D };

// The client's work on one frame, measured alone: the decode of jpeg with the
// client's image decoder, and the picture's way into the view: for the
// OpenGL view the decoder worker's upload into the shared texture (and its
// glFinish()), for the Direct3D view its hand-over (copyOutputBGRA()) and the
// view's copy into its video surface (memory in the software Direct3D).
// CPU milliseconds per frame; -1, with error saying why, on failure.
double clientAloneMs(const QByteArray &jpeg, const QSize &size, View view, QString *error)
{
    qtImageVideoDecoder decoder;
    decoder.initialize(size);
    const auto decode = [&] {
        decoder.setInput(jpeg, 0);
        return decoder.update() == 0 && decoder.outputSize() == size;
    };
    double ms = -1;
    if (view == View::OpenGL) {
        if (!gl || !gl->isReady()) {
            *error = QStringLiteral("no OpenGL context for the work measured alone");
            return -1;
        }
        QOpenGLFunctions *functions = gl->context().functions();
        GLuint texture = 0;
        functions->glGenTextures(1, &texture);
        ms = cpuMsPerRun(aloneSeconds(), [&] {
            if (!decode())
                return false;
            const bool rendered = decoder.renderOutputToTexture(texture);
            functions->glFinish();
            return rendered;
        });
        functions->glDeleteTextures(1, &texture);
    } else {
        const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
        std::vector<unsigned char> handedOver(bytes);
        std::vector<unsigned char> surface(bytes);
        ms = cpuMsPerRun(aloneSeconds(), [&] {
            if (!decode() || !decoder.copyOutputBGRA(handedOver.data()))
                return false;
            std::memcpy(surface.data(), handedOver.data(), bytes);
            benchmark::ClobberMemory();
            return true;
        });
    }
    if (ms < 0)
        *error = QStringLiteral("the decode or the upload of the frame measured alone failed");
    return ms;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

// The X server of the display the bench (and so the session servers) use:
// an Xvfb process whose command line names the display; 0 when none is found.
qint64 displayServer()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (!display.startsWith(':'))
        return 0;
    const QByteArray number = display.mid(1).split('.').value(0);
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!isPid || !commandLine.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> words = commandLine.readAll().split('\0');
        if (!words.isEmpty() && words.first().endsWith("Xvfb") && words.contains(':' + number))
            return pid;
    }
    return 0;
}

// One viewer program and the counts it reported last.
struct Viewer
{
    huxTestProgram program;
    int questions = 0;
    quint64 received = 0;
    double askedAtSeconds = 0;

    // Asks for the frames received so far; false when no answer came.
    bool ask(const QElapsedTimer &clock)
    {
        const int question = ++questions;
        QProcess &process = program.process();
        const QByteArray line = "count " + QByteArray::number(question) + '\n';
        if (process.write(line) != line.size())
            return false;
        const QRegularExpressionMatch answer = program.waitForLine(
            QRegularExpression(QStringLiteral("^frames %1 (\\d+) (\\d+)$").arg(question)),
            AnswerMs);
        askedAtSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (!answer.hasMatch())
            return false;
        received = answer.captured(1).toULongLong();
        return true;
    }
};

struct Figures
{
    double minFps = 0;
    double medianFps = 0;
    double serverMsPerFrame = 0; // the served application's drawing too
    double applicationMsPerFrame = 0; // the session servers' main threads
    double serverAloneMs = 0; // grab and encode of a frame measured alone
    double displayMsPerFrame = -1; // -1: no X server found
    double viewerMsPerFrame = 0;
    double serverMegabytesPerSession = 0;
    double load = 0;
};

double sumOfCpu(const QList<qint64> &pids)
{
    double total = 0;
    for (const qint64 pid : pids) {
        const double seconds = cpuSeconds(pid);
        if (seconds < 0)
            return -1;
        total += seconds;
    }
    return total;
}

// The CPU time of the processes' main threads, where the served application
// draws; -1 when one is unknown.
double sumOfMainThreadCpu(const QList<qint64> &pids)
{
    double total = 0;
    for (const qint64 pid : pids) {
        const double seconds = threadCpuSeconds(pid, pid);
        if (seconds < 0)
            return -1;
        total += seconds;
    }
    return total;
}

// N sessions of size measured; false, with error saying why, on failure.
bool measure(const QSize &size, int sessions, Figures *figures, QString *error)
{
    // before the sessions, on a machine without them
    ServerAlone alone;
    if (!measureServerAlone(size, &alone, error))
        return false;
    figures->serverAloneMs = alone.msPerFrame;

    brokerRun broker;
    // the session servers inherit it from the broker
    broker.setEnvironmentVariable(QStringLiteral("TELVORA_DEMO_ANIMATE"), QStringLiteral("1"));
    const quint16 firstServerPort = unusedPorts(2 * sessions);
    if (!firstServerPort || !broker.start(firstServerPort, sessions)) {
        *error = QStringLiteral("the broker did not start: ") + broker.output();
        return false;
    }

    const QStringList arguments = QStringList {
        QStringLiteral("--port"), QString::number(broker.port()), QStringLiteral("--size"),
        QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
    } + broker.clientTrustArguments();
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < sessions; ++i) {
        viewers.push_back(std::make_unique<Viewer>());
        if (!viewers.back()->program.start(QStringLiteral(SESSIONS_VIEWER_PROGRAM), arguments)) {
            *error = QStringLiteral("a viewer did not start");
            return false;
        }
    }
    for (const auto &viewer : viewers) {
        if (!viewer->program
                 .waitForLine(QRegularExpression(QStringLiteral("^first frame$")), StartMs)
                 .hasMatch()) {
            *error = QStringLiteral("a session did not start: ") + viewer->program.output()
                + QStringLiteral("\nbroker: ") + broker.output();
            return false;
        }
    }
    runEvents(SettleMs);

    const QList<qint64> servers = broker.sessionServerProcessIds();
    if (servers.size() != sessions) {
        *error = QStringLiteral("%1 session servers run, not %2").arg(servers.size()).arg(sessions);
        return false;
    }
    QList<qint64> viewerPids;
    for (const auto &viewer : viewers)
        viewerPids.append(viewer->program.processId());
    const qint64 display = displayServer();

    QElapsedTimer clock;
    clock.start();
    std::vector<quint64> startFrames;
    std::vector<double> startSeconds;
    for (const auto &viewer : viewers) {
        if (!viewer->ask(clock)) {
            *error = QStringLiteral("a viewer did not answer: ") + viewer->program.output();
            return false;
        }
        startFrames.push_back(viewer->received);
        startSeconds.push_back(viewer->askedAtSeconds);
    }
    const double serverStart = sumOfCpu(servers);
    const double applicationStart = sumOfMainThreadCpu(servers);
    const double viewerStart = sumOfCpu(viewerPids);
    const double displayStart = display ? cpuSeconds(display) : -1;

    runEvents(measuredSeconds() * 1000);

    const double serverEnd = sumOfCpu(servers);
    const double applicationEnd = sumOfMainThreadCpu(servers);
    const double viewerEnd = sumOfCpu(viewerPids);
    const double displayEnd = display ? cpuSeconds(display) : -1;
    qint64 resident = 0;
    for (const qint64 server : servers)
        resident += std::max<qint64>(0, residentBytes(server));
    std::vector<double> rates;
    quint64 frames = 0;
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        if (!viewers[i]->ask(clock)) {
            *error = QStringLiteral("a viewer did not answer: ") + viewers[i]->program.output();
            return false;
        }
        const quint64 received = viewers[i]->received - startFrames[i];
        frames += received;
        rates.push_back(double(received) / (viewers[i]->askedAtSeconds - startSeconds[i]));
    }
    if (serverStart < 0 || serverEnd < 0 || viewerStart < 0 || viewerEnd < 0 || applicationStart < 0
        || applicationEnd < 0) {
        *error = QStringLiteral("a session server or a viewer ended during the measurement");
        return false;
    }
    if (frames == 0) {
        *error = QStringLiteral("no frame came during the measurement");
        return false;
    }
    std::sort(rates.begin(), rates.end());
    figures->minFps = rates.front();
    figures->medianFps = rates[rates.size() / 2];
    if (rates.size() % 2 == 0)
        figures->medianFps = (rates[rates.size() / 2 - 1] + rates[rates.size() / 2]) / 2;
    figures->serverMsPerFrame = 1000 * (serverEnd - serverStart) / double(frames);
    figures->applicationMsPerFrame = 1000 * (applicationEnd - applicationStart) / double(frames);
    figures->viewerMsPerFrame = 1000 * (viewerEnd - viewerStart) / double(frames);
    if (displayStart >= 0 && displayEnd >= 0)
        figures->displayMsPerFrame = 1000 * (displayEnd - displayStart) / double(frames);
    figures->serverMegabytesPerSession = double(resident) / double(sessions) / (1024 * 1024);
    figures->load = loadAverage();
    return true;
}

void BM_Sessions(benchmark::State &state, QSize size, int sessions)
{
    Figures figures;
    for (auto _ : state) {
        QString error;
        if (!measure(size, sessions, &figures, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(measuredSeconds());
    }
    state.counters["sessions"] = sessions;
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    state.counters["fps_min"] = figures.minFps;
    state.counters["fps_median"] = figures.medianFps;
    state.counters["server_ms_per_frame"] = figures.serverMsPerFrame;
    state.counters["xserver_ms_per_frame"] = figures.displayMsPerFrame;
    state.counters["viewer_ms_per_frame"] = figures.viewerMsPerFrame;
    state.counters["server_mb_per_session"] = figures.serverMegabytesPerSession;
    state.counters["load"] = figures.load;
    state.counters["application_ms_per_frame"] = figures.applicationMsPerFrame;
    state.counters["server_alone_ms"] = figures.serverAloneMs;
}

// One session's telvora-client, measured.
struct ClientFigures
{
    double shownFps = 0;
    double receivedFps = 0;
    double clientMsPerFrame = 0; // per frame received
    double rasterizerMsPerFrame = 0; // of it, Mesa's software rasterizer's threads
    double clientAloneMs = 0; // decode and upload of a frame measured alone
    double load = 0;
};

// The number of the last frame the client's frame time log says it received; -1 before any.
qint64 lastFrameReceived(const QString &log)
{
    static const QRegularExpression received(QStringLiteral("frame (\\d+) received"));
    QRegularExpressionMatch match;
    if (log.lastIndexOf(received, -1, &match) < 0)
        return -1;
    return match.captured(1).toLongLong();
}

// The pictures the client's frame time log says it showed.
int framesShown(const QString &log)
{
    return log.count(QRegularExpression(QStringLiteral("frame \\d+ shown")));
}

// One session of size with telvora-client and its view for viewer; false,
// with error saying why, on failure.
bool measureClient(const QSize &size, View view, ClientFigures *figures, QString *error)
{
    // the frame the session server sends, and the client's work on it alone
    ServerAlone frame;
    if (!measureServerAlone(size, &frame, error))
        return false;
    figures->clientAloneMs = clientAloneMs(frame.jpeg, size, view, error);
    if (figures->clientAloneMs < 0)
        return false;

    brokerRun broker;
    broker.setEnvironmentVariable(QStringLiteral("TELVORA_DEMO_ANIMATE"), QStringLiteral("1"));
    const quint16 firstServerPort = unusedPorts(2);
    if (!firstServerPort || !broker.start(firstServerPort, 1)) {
        *error = QStringLiteral("the broker did not start: ") + broker.output();
        return false;
    }
    clientProgramHome home;
    {
        // the window just holds the session's picture, at the screen's corner
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("application/pos"), QPoint(0, 0));
        settings.setValue(QStringLiteral("application/size"), size);
    }
    clientProgramRun client(home);
    // the frames received and shown, a line each
    client.setEnvironmentVariable(QStringLiteral("QT_LOGGING_RULES"),
                                  QStringLiteral("telvora.frames.debug=true"));
    const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    QStringList arguments = broker.clientArguments()
        + QStringList { QStringLiteral("--decoder"),     QStringLiteral("image"),
                        QStringLiteral("--size"),        sizeText,
                        QStringLiteral("--screen-size"), sizeText,
                        QStringLiteral("--no-dialog"),   QStringLiteral("--no-update-check") };
    if (view == View::Direct3D)
        arguments << QStringLiteral("--directx");
    if (!client.start(arguments)
        || !client.waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), StartMs)
                .hasMatch()) {
        *error = QStringLiteral("the session did not start: ") + client.standardError();
        return false;
    }
    runEvents(SettleMs);

    QElapsedTimer clock;
    clock.start();
    const QString startLog = client.standardError();
    const qint64 startReceived = lastFrameReceived(startLog);
    const int startShown = framesShown(startLog);
    const double clientStart = cpuSeconds(client.processId());
    const double rasterizerStart = threadsCpuSeconds(client.processId(), MesaRasterizerThreads);

    runEvents(measuredSeconds() * 1000);

    const double clientEnd = cpuSeconds(client.processId());
    const double rasterizerEnd = threadsCpuSeconds(client.processId(), MesaRasterizerThreads);
    const QString endLog = client.standardError();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const qint64 received = lastFrameReceived(endLog) - startReceived;
    const int shown = framesShown(endLog) - startShown;
    client.terminate();
    if (clientStart < 0 || clientEnd < 0 || rasterizerStart < 0 || rasterizerEnd < 0) {
        *error = QStringLiteral("the client ended during the measurement");
        return false;
    }
    if (startReceived < 0 || received <= 0) {
        *error = QStringLiteral("no frame came during the measurement (is the frame time log "
                                "on?): ")
            + endLog.right(2000);
        return false;
    }
    figures->receivedFps = double(received) / seconds;
    figures->shownFps = double(shown) / seconds;
    figures->clientMsPerFrame = 1000 * (clientEnd - clientStart) / double(received);
    figures->rasterizerMsPerFrame = 1000 * (rasterizerEnd - rasterizerStart) / double(received);
    figures->load = loadAverage();
    return true;
}

void BM_Client(benchmark::State &state, QSize size, View view)
{
    ClientFigures figures;
    for (auto _ : state) {
        QString error;
        if (!measureClient(size, view, &figures, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(measuredSeconds());
    }
    state.counters["direct3d"] = view == View::Direct3D ? 1 : 0;
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    state.counters["fps_shown"] = figures.shownFps;
    state.counters["fps_received"] = figures.receivedFps;
    state.counters["client_ms_per_frame"] = figures.clientMsPerFrame;
    state.counters["client_alone_ms"] = figures.clientAloneMs;
    state.counters["load"] = figures.load;
    state.counters["rasterizer_ms_per_frame"] = figures.rasterizerMsPerFrame;
}

void registerBenchmarks()
{
    for (const QSize &size : { QSize(800, 600), QSize(1280, 720) }) {
        for (const int sessions : { 1, 2, 4, 8 }) {
            const std::string name = "BM_Sessions/" + std::to_string(size.width()) + "x"
                + std::to_string(size.height()) + "/" + std::to_string(sessions);
            benchmark::RegisterBenchmark(name.c_str(), BM_Sessions, size, sessions)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
    }
    for (const View view : { View::OpenGL, View::Direct3D }) {
        const char *name =
            view == View::OpenGL ? "BM_Client/800x600/OpenGL" : "BM_Client/800x600/Direct3D";
        benchmark::RegisterBenchmark(name, BM_Client, GoalSize, view)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

std::string sessionsRow(const std::string &name, const std::vector<double> &figures)
{
    const int sessions = int(figures.at(0));
    const QSize size(int(figures.at(1)), int(figures.at(2)));
    const double minFps = figures.at(3);
    const double serverMs = figures.at(5);
    const double applicationMs = figures.at(10);
    const double aloneMs = figures.at(11);
    std::string row = huxBenchRatioReporter::line(
        "%s: %d x %d, %d sessions: %.1f fps lowest, %.1f median per session; CPU per frame: "
        "session server %.2f ms, X server %s, viewer %.2f ms; session server %.0f MB per "
        "session; load %.1f",
        name.c_str(), size.width(), size.height(), sessions, minFps, figures.at(4), serverMs,
        figures.at(6) < 0 ? "unknown"
                          : huxBenchRatioReporter::line("%.2f ms", figures.at(6)).c_str(),
        figures.at(7), figures.at(8), figures.at(9));
    const double serverRatio = (serverMs - applicationMs) / aloneMs;
    const std::string server = huxBenchRatioReporter::line(
        "; session server without the application's drawing %.2f ms (the drawing %.2f ms, not "
        "counted), %.2fx the grab and encode alone (%.2f ms)",
        serverMs - applicationMs, applicationMs, serverRatio, aloneMs);
    if (isSmokeRun())
        return row + server + " (smoke run: no goal)";
    const int cores = QThread::idealThreadCount();
    if (sessions > cores)
        return row + server
            + huxBenchRatioReporter::line(" (no goal: more sessions than the %d cores)", cores);
    row += server + huxBenchRatioReporter::line(" (goal: at most %.2gx)", ServerGoalRatio)
        + huxBenchRatioReporter::missedMark(serverRatio <= ServerGoalRatio);
    if (size != GoalSize)
        return row;
    const double ratio = minFps / GoalFramesPerSecond;
    return row
        + huxBenchRatioReporter::line("; lowest rate %.2fx the goal (goal: at least 1x, %.0f fps)",
                                      ratio, GoalFramesPerSecond)
        + huxBenchRatioReporter::missedMark(ratio >= 1);
}

std::string clientRow(const std::string &name, const std::vector<double> &figures)
{
    const bool direct3D = figures.at(0) != 0;
    const QSize size(int(figures.at(1)), int(figures.at(2)));
    const double clientMs = figures.at(5);
    const double aloneMs = figures.at(6);
    const double ratio = clientMs / aloneMs;
    const double rasterizerMs = figures.at(8);
    const std::string row = huxBenchRatioReporter::line(
        "%s: telvora-client, %s view, %d x %d, 1 session: %.1f fps shown, %.1f received; load "
        "%.1f; CPU per frame %.2f ms (Mesa's software rasterizer's threads %.2f ms of it), "
        "%.2fx the decode and %s alone (%.2f ms)",
        name.c_str(), direct3D ? "Direct3D" : "OpenGL", size.width(), size.height(), figures.at(3),
        figures.at(4), figures.at(7), clientMs, rasterizerMs, ratio,
        direct3D ? "copy into the surface" : "texture upload", aloneMs);
    if (isSmokeRun())
        return row + " (smoke run: no goal)";
    return row + huxBenchRatioReporter::line(" (goal: at most %.2gx)", ClientGoalRatio)
        + huxBenchRatioReporter::missedMark(ratio <= ClientGoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    // the session servers show their windows
    huxBenchRestartWithDisplay(argv);
    // the demo window's picture and the OpenGL context of the work measured alone
    QApplication application(argc, argv);
    huxBenchOffscreenGl environment;
    gl = &environment;
    registerBenchmarks();
    huxBenchRatioReporter reporter(
        { { { "sessions", "width", "height", "fps_min", "fps_median", "server_ms_per_frame",
              "xserver_ms_per_frame", "viewer_ms_per_frame", "server_mb_per_session", "load",
              "application_ms_per_frame", "server_alone_ms" },
            sessionsRow },
          { { "direct3d", "width", "height", "fps_shown", "fps_received", "client_ms_per_frame",
              "client_alone_ms", "load", "rasterizer_ms_per_frame" },
            clientRow } });
    std::printf("CPU time per frame: the programs' CPU time over the frames all viewers "
                "received; %d s per row, %d cores\n",
                measuredSeconds(), QThread::idealThreadCount());
    const int exitCode = reporter.run(argc, argv);
    gl = nullptr;
    return exitCode;
}
