// Sessions per host: what each session of the demo session server costs the
// host, and whether N of them keep their frame rate, with the programs of the
// tree: the broker (telvora-broker) starts one session server
// (telvora-server-desktop, its window animated with TELVORA_DEMO_ANIMATE)
// per session, and each session has a viewer of its own
// (bench_sessions_viewer: the client library's workers with the image
// decoder, receiving and decoding every frame without drawing it, so that
// no view's drawing counts against the host).
//
// For N = 1, 2, 4 and 8 sessions at 800 x 600 and 1280 x 720: once every
// viewer has its first picture and the sessions have settled, the frames
// each viewer received and the CPU time of each program (/proc/<pid>/stat)
// over HUX_SESSIONS_SECONDS seconds (10 unless given). Each row gives the
// frame rate per session (lowest and median), the CPU time per frame of the
// session servers, of the X server that shows their windows (when it is one
// the bench can find) and of the viewers, the session servers' resident
// memory per session and the machine's load average.
//
// Goal at 800 x 600: each session keeps at least 25 frames per second while
// there are no more sessions than the machine has cores (8 sessions on 8
// cores); printed as the ratio of the lowest rate to the goal. Frame rates
// suffer on a loaded machine; the CPU time per frame much less.
//
// HUX_SESSIONS_SMOKE=1 makes a smoke run: the rows are printed but not held
// to the goal, so that only a failure to measure ends it with an error.
//
// Without a display the program starts itself again under xvfb-run.

#include "brokerRun.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxTestProgram.h"
#include "processFigures.h"
#include "testPorts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSize>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace testSupport;

namespace {

constexpr double GoalFramesPerSecond = 25;
const QSize GoalSize(800, 600);
constexpr int StartMs = 120000; // until every viewer has its first picture
constexpr int SettleMs = 2000; // the sessions' start-up work after their first pictures
constexpr int AnswerMs = 10000; // a viewer's answer to a question for its counts

int measuredSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("HUX_SESSIONS_SECONDS");
    return seconds > 0 ? seconds : 10;
}

// Runs the event loop for ms (the programs' output is read meanwhile).
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
    double serverMsPerFrame = 0;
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

// N sessions of size measured; false, with error saying why, on failure.
bool measure(const QSize &size, int sessions, Figures *figures, QString *error)
{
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
    const double viewerStart = sumOfCpu(viewerPids);
    const double displayStart = display ? cpuSeconds(display) : -1;

    runEvents(measuredSeconds() * 1000);

    const double serverEnd = sumOfCpu(servers);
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
    if (serverStart < 0 || serverEnd < 0 || viewerStart < 0 || viewerEnd < 0) {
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
}

std::string rowOf(const std::string &name, const std::vector<double> &figures)
{
    const int sessions = int(figures.at(0));
    const QSize size(int(figures.at(1)), int(figures.at(2)));
    const double minFps = figures.at(3);
    std::string row = huxBenchRatioReporter::line(
        "%s: %d x %d, %d sessions: %.1f fps lowest, %.1f median per session; CPU per frame: "
        "session server %.2f ms, X server %s, viewer %.2f ms; session server %.0f MB per "
        "session; load %.1f",
        name.c_str(), size.width(), size.height(), sessions, minFps, figures.at(4), figures.at(5),
        figures.at(6) < 0 ? "unknown"
                          : huxBenchRatioReporter::line("%.2f ms", figures.at(6)).c_str(),
        figures.at(7), figures.at(8), figures.at(9));
    if (size != GoalSize)
        return row;
    if (qEnvironmentVariableIntValue("HUX_SESSIONS_SMOKE") == 1)
        return row + " (smoke run: no goal)";
    const int cores = QThread::idealThreadCount();
    if (sessions > cores)
        return row
            + huxBenchRatioReporter::line(" (no goal: more sessions than the %d cores)", cores);
    const double ratio = minFps / GoalFramesPerSecond;
    return row
        + huxBenchRatioReporter::line("; lowest rate %.2fx the goal (goal: at least 1x, %.0f fps)",
                                      ratio, GoalFramesPerSecond)
        + huxBenchRatioReporter::missedMark(ratio >= 1);
}

} // namespace

int main(int argc, char **argv)
{
    // the session servers show their windows
    huxBenchRestartWithDisplay(argv);
    QCoreApplication application(argc, argv);
    registerBenchmarks();
    huxBenchRatioReporter reporter({ "sessions", "width", "height", "fps_min", "fps_median",
                                     "server_ms_per_frame", "xserver_ms_per_frame",
                                     "viewer_ms_per_frame", "server_mb_per_session", "load" },
                                   rowOf);
    std::printf("CPU time per frame: the programs' CPU time over the frames all viewers "
                "received; %d s per row, %d cores\n",
                measuredSeconds(), QThread::idealThreadCount());
    return reporter.run(argc, argv);
}
