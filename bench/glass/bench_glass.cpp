// Input to the glass: how long a key press or a click takes to change the
// pixels of the telvora-client window on the screen, in the OpenGL and the
// Direct3D view, against the floor its frames' own work sets, in one run.
//
// Everything runs as a user runs it, on an X server of the program's own
// (Xvfb, 1920 x 1200, 24 bits): the broker program, the demo session servers
// it starts and the telvora-client program in a window of the session's
// size. The program types and clicks into the client window with XTest and
// watches the window's pixels on the screen (MIT-SHM, woken by DAMAGE); an
// input's time ends at the first change of those pixels. No process is
// started for an input.
//
// The inputs of a session: a click into the served window's patient search
// (not timed), then key presses into it, alternately "a" (the list drops a
// patient) and BackSpace (it comes back), then clicks on the served window's
// "Open study" and "Compare" buttons in turn (the pointer moves to the button
// first, not timed). Each input waits until the window has not changed for
// QuietMs (H.264 sessions refine a still picture for a second after each
// change), so each goes to a window at rest, as the client's statistics
// measure it too.
//
// The floor is the work of the frame that answered each input, from the
// frame time lines the programs log ("telvora.frames", turned on with
// QT_LOGGING_RULES; see huxFrameTimeLog.h): the host's render of its window
// into the shared texture, the server's grab and encoding, the wire (from the
// encoded frame to the client having the whole packet), the decoding with the
// hand-over to the view, and the view's drawing until the window system has
// the picture. The floor is the p50 of those frames' stage sums; each stage's
// p50 is printed too. Goals: p50 within floor + 16.7 ms, p99 within floor +
// 38.3 ms, for each view; the two views within 1.2x of each other (p50).
//
// The client's own figure, the statistics' "Input to picture" (the median of
// its last 15 measured inputs, from the "Session statistics" line it logs
// when its window is closed at the end of a session), must lie within 20 %
// of the median of the same last 15 inputs on the glass, in every session.
//
// Configurations: 1280 x 720 and 1920 x 1080; JPEG images (image decoder)
// and H.264 from the test encoder (Quick Sync decoder on its stand-in
// runtime). Per view HUX_GLASS_INPUTS inputs (default 100), half keys, half
// clicks, over HUX_GLASS_ROUNDS rounds (default 2) of a new session per view,
// the views taking turns, the first changing with every round.
//
// The screen is an X server's on this machine, and this program watches it
// from here: on a busy machine both come late, so it belongs on a quiet one.

#include "brokerRun.h"
#include "clientSession.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxFileSystemHelper.h"
#include "huxGlassFrameLog.h"
#include "huxGlassProbe.h"
#include "servedWindowPicture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtDebug>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = huxGlassProbe::Clock;

// The window has not changed for this long: the next input meets it at rest.
constexpr int QuietMs = 300;
constexpr int QuietTimeoutMs = 20000;
constexpr int AnswerTimeoutMs = 10000;
constexpr int SessionStartMs = 60000;
constexpr int ClientExitMs = 30000;
// the goals: p50 and p99 above the floor, the views against each other, and
// the client's figure against the glass
constexpr double P50AboveFloorMs = 16.7;
constexpr double P99AboveFloorMs = 38.3;
constexpr double MostViewRatio = 1.2;
constexpr double MostFigureDeviation = 0.2;
// the inputs of the client's median
constexpr int ClientFigureInputs = 15;

const char *const FrameLines = "telvora.frames.debug=true";

struct View
{
    const char *name;
    const char *title;
    QStringList arguments;
};

const std::array<View, 2> Views { { { "opengl", "OpenGL", {} },
                                    { "direct3d", "Direct3D", { QStringLiteral("--directx") } } } };

struct Codec
{
    const char *name;
    QStringList brokerArguments;
    QStringList clientArguments;
};

const Codec Codecs[] = {
    { "jpeg", {}, { QStringLiteral("--decoder"), QStringLiteral("image") } },
    { "h264",
      { QStringLiteral("--encoder"), QStringLiteral("x264TestEncoder") },
      { QStringLiteral("--decoder"), QStringLiteral("intel") } },
};

double msBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

qint64 microseconds(Clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int envCount(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// What the inputs of one view gave, over its sessions.
struct ViewResults
{
    std::vector<double> latencies; // ms, input to the glass
    // of the inputs whose frames were told apart
    std::vector<huxGlassFrameLog::Stages> stages;
    std::vector<huxGlassFrameLog::Waits> waits;
    int unmatched = 0;
    int clientSamples = 0; // inputs the client measured
    // per session: the client's statistics figure against the glass's median
    // of the same last inputs; the one farthest from 1
    double worstFigureRatio = 1;
    double worstFigure = 0;
    double worstFigureGlass = 0;
};

/*!
 * One session of a view: the client started against the broker, its window
 * found on the screen, the served window's controls located.
 */
class GlassSession
{
public:
    //! label: what names its kept logs (HUX_GLASS_LOG_DIR)
    GlassSession(brokerRun &broker, const QString &snapshotPath, const QSize &size,
                 const QString &label)
        : m_broker(broker)
        , m_snapshotPath(snapshotPath)
        , m_label(label)
        , m_session(size)
    {
        m_session.client().setEnvironmentVariable(QStringLiteral("QT_LOGGING_RULES"),
                                                  QLatin1String(FrameLines));
    }

    bool start(const View &view, const Codec &codec, QString *error)
    {
        // the session server's lines of this session are the ones after these
        m_serverLogStart = QFile(m_broker.serverLogPath()).size();
        if (!m_session.start(m_broker, view.arguments + codec.clientArguments, SessionStartMs)) {
            *error = QStringLiteral("the session did not start: ") + m_session.error();
            return false;
        }
        if (!requestServedSnapshot(m_snapshotPath)) {
            *error = QStringLiteral("the served window's controls were not listed");
            return false;
        }
        m_search = servedControl(m_snapshotPath, QStringLiteral("Search patient"));
        m_buttons[0] = servedControl(m_snapshotPath, QStringLiteral("Open study"));
        m_buttons[1] = servedControl(m_snapshotPath, QStringLiteral("Compare"));
        if (m_search.isNull() || m_buttons[0].isNull() || m_buttons[1].isNull()) {
            *error = QStringLiteral("the served window's controls were not found");
            return false;
        }
        return m_probe.open(error) && m_probe.attach(m_session.window(), error);
    }

    //! keys key presses, then clicks clicks; false, with *error, when an input got no answer.
    bool runInputs(int keys, int clicks, QString *error)
    {
        // the patient search takes the keys
        m_probe.movePointer(m_search);
        if (!awaitQuiet(error))
            return false;
        m_probe.click();
        for (int key = 0; key < keys; ++key) {
            const char *symbol = key % 2 == 0 ? "a" : "BackSpace";
            if (!timeInput([this, symbol] { return m_probe.pressKey(symbol); }, error))
                return false;
        }
        for (int click = 0; click < clicks; ++click) {
            m_probe.movePointer(m_buttons[click % 2]);
            if (!timeInput([this] { return m_probe.click(); }, error))
                return false;
        }
        return true;
    }

    /*!
     * Closes the client's window, as its user does, and reads what the
     * programs logged of the session: the stages of each input's frame and
     * the client's own figures go into *results.
     */
    bool finish(ViewResults *results, QString *error)
    {
        m_probe.closeWindow();
        if (m_session.client().waitForExit(ClientExitMs) < 0) {
            *error = QStringLiteral("the client did not end when its window was closed");
            return false;
        }
        huxGlassFrameLog log;
        QFile serverLog(m_broker.serverLogPath());
        if (!serverLog.open(QIODevice::ReadOnly) || !serverLog.seek(m_serverLogStart)) {
            *error = QStringLiteral("the session server's log cannot be read");
            return false;
        }
        const QString serverLines = QString::fromLocal8Bit(serverLog.readAll());
        const QString clientLines = m_session.client().standardError();
        log.addServerLines(serverLines);
        log.addClientLines(clientLines);
        keepLogs(serverLines, clientLines);

        for (std::size_t i = 0; i < m_latencies.size(); ++i) {
            huxGlassFrameLog::Stages stages;
            huxGlassFrameLog::Waits waits;
            if (log.answerStages(microseconds(m_sent[i]), microseconds(m_seen[i]), &stages,
                                 &waits)) {
                results->stages.push_back(stages);
                results->waits.push_back(waits);
            } else {
                ++results->unmatched;
            }
        }
        results->latencies.insert(results->latencies.end(), m_latencies.cbegin(),
                                  m_latencies.cend());
        results->clientSamples += log.clientInputToPicture().size();

        const double figure = log.clientStatisticsFigure();
        const std::size_t last = std::min<std::size_t>(ClientFigureInputs, m_latencies.size());
        const double glass = median(
            std::vector<double>(m_latencies.end() - std::ptrdiff_t(last), m_latencies.end()));
        const double ratio = figure > 0 && glass > 0 ? figure / glass : 0;
        if (std::abs(ratio - 1) >= std::abs(results->worstFigureRatio - 1)) {
            results->worstFigureRatio = ratio;
            results->worstFigure = figure;
            results->worstFigureGlass = glass;
        }
        return true;
    }

private:
    // With HUX_GLASS_LOG_DIR, the session's logs and its inputs' times
    // (sent and seen on the glass, microseconds of the monotonic clock) go
    // there, for a closer look.
    void keepLogs(const QString &serverLines, const QString &clientLines) const
    {
        const QString folder = qEnvironmentVariable("HUX_GLASS_LOG_DIR");
        if (folder.isEmpty() || !huxFileSystemHelper::createPrivateFolder(folder))
            return; // the helper said why
        QString inputs;
        for (std::size_t i = 0; i < m_sent.size(); ++i)
            inputs += QStringLiteral("input %1 sent %2 seen %3\n")
                          .arg(i)
                          .arg(microseconds(m_sent[i]))
                          .arg(microseconds(m_seen[i]));
        const QString base = folder + QLatin1Char('/') + m_label;
        for (const auto &file : { std::make_pair(QStringLiteral(".server.log"), serverLines),
                                  std::make_pair(QStringLiteral(".client.log"), clientLines),
                                  std::make_pair(QStringLiteral(".inputs"), inputs) }) {
            const QString path = base + file.first;
            QFile kept;
            if (!huxFileSystemHelper::openPrivateFile(path, &kept,
                                                      QIODevice::WriteOnly | QIODevice::Truncate))
                continue; // the helper said why
            const QByteArray bytes = file.second.toUtf8();
            if (kept.write(bytes) != bytes.size() || !kept.flush())
                qWarning().noquote() << "Cannot keep" << path << kept.errorString();
        }
    }

    bool awaitQuiet(QString *error)
    {
        if (m_probe.waitForQuiet(QuietMs, QDeadlineTimer(QuietTimeoutMs)))
            return true;
        *error = QStringLiteral("the client window never came to rest");
        return false;
    }

    // Sends one input once the window is at rest, and waits for its answer on the glass.
    template<typename Send> bool timeInput(Send send, QString *error)
    {
        if (!awaitQuiet(error))
            return false;
        m_probe.forgetDamage();
        // the same buffer each time: its pages stay mapped
        QByteArray &before = m_before;
        if (!m_probe.grab(&before)) {
            *error = QStringLiteral("the window's pixels cannot be read");
            return false;
        }
        const Clock::time_point sent = send();
        Clock::time_point seen;
        if (!m_probe.waitForChange(before, QDeadlineTimer(AnswerTimeoutMs), &seen)) {
            *error = QStringLiteral("an input's answer did not reach the screen");
            return false;
        }
        m_sent.push_back(sent);
        m_seen.push_back(seen);
        m_latencies.push_back(msBetween(sent, seen));
        return true;
    }

    brokerRun &m_broker;
    const QString m_snapshotPath;
    const QString m_label;
    clientSession m_session;
    huxGlassProbe m_probe;
    qint64 m_serverLogStart = 0;
    QPoint m_search;
    QPoint m_buttons[2];
    QByteArray m_before; // the window's pixels before the input
    std::vector<Clock::time_point> m_sent, m_seen;
    std::vector<double> m_latencies;
};

// The counters of one view, named with its prefix.
void reportView(benchmark::State &state, const std::string &prefix, const ViewResults &results)
{
    const auto stage = [&results](double huxGlassFrameLog::Stages::*member) {
        std::vector<double> values;
        for (const huxGlassFrameLog::Stages &stages : results.stages)
            values.push_back(stages.*member);
        return percentile(values, 50);
    };
    const auto wait = [&results](double huxGlassFrameLog::Waits::*member) {
        std::vector<double> values;
        for (const huxGlassFrameLog::Waits &waits : results.waits)
            values.push_back(waits.*member);
        return percentile(values, 50);
    };
    std::vector<double> sums;
    for (const huxGlassFrameLog::Stages &stages : results.stages)
        sums.push_back(stages.sum());
    const double floor = percentile(sums, 50);
    const double p50 = percentile(results.latencies, 50);
    const double p99 = percentile(results.latencies, 99);
    state.counters[prefix + "p50_ms"] = p50;
    state.counters[prefix + "p95_ms"] = percentile(results.latencies, 95);
    state.counters[prefix + "p99_ms"] = p99;
    state.counters[prefix + "floor_ms"] = floor;
    state.counters[prefix + "render_ms"] = stage(&huxGlassFrameLog::Stages::render);
    state.counters[prefix + "grab_ms"] = stage(&huxGlassFrameLog::Stages::grab);
    state.counters[prefix + "encode_ms"] = stage(&huxGlassFrameLog::Stages::encode);
    state.counters[prefix + "wire_ms"] = stage(&huxGlassFrameLog::Stages::wire);
    state.counters[prefix + "decode_ms"] = stage(&huxGlassFrameLog::Stages::decode);
    state.counters[prefix + "draw_ms"] = stage(&huxGlassFrameLog::Stages::draw);
    state.counters[prefix + "p50_to_goal"] = p50 / (floor + P50AboveFloorMs);
    state.counters[prefix + "p99_to_goal"] = p99 / (floor + P99AboveFloorMs);
    state.counters[prefix + "inputs"] = double(results.latencies.size());
    state.counters[prefix + "unmatched"] = results.unmatched;
    state.counters[prefix + "client_samples"] = results.clientSamples;
    state.counters[prefix + "figure_ratio"] = results.worstFigureRatio;
    state.counters[prefix + "figure_ms"] = results.worstFigure;
    state.counters[prefix + "figure_glass_ms"] = results.worstFigureGlass;
    state.counters[prefix + "before_render_ms"] = wait(&huxGlassFrameLog::Waits::beforeRender);
    state.counters[prefix + "tick_ms"] = wait(&huxGlassFrameLog::Waits::tick);
    state.counters[prefix + "to_view_ms"] = wait(&huxGlassFrameLog::Waits::toView);
    state.counters[prefix + "to_screen_ms"] = wait(&huxGlassFrameLog::Waits::toScreen);
}

const char *const ViewCounters[] = {
    "p50_ms",       "p95_ms",      "p99_ms",          "floor_ms",         "render_ms",
    "grab_ms",      "encode_ms",   "wire_ms",         "decode_ms",        "draw_ms",
    "p50_to_goal",  "p99_to_goal", "inputs",          "unmatched",        "client_samples",
    "figure_ratio", "figure_ms",   "figure_glass_ms", "before_render_ms", "tick_ms",
    "to_view_ms",   "to_screen_ms"
};
constexpr std::size_t ViewCounterCount = std::size(ViewCounters);

std::string prefixOf(const View &view)
{
    return std::string(view.name) + "_";
}

void BM_GlassLatency(benchmark::State &state, QSize size, const Codec *codec)
{
    const int inputs = envCount("HUX_GLASS_INPUTS", 100);
    const int rounds = envCount("HUX_GLASS_ROUNDS", 2);
    const int perSession = std::max(2, inputs / rounds);
    const int keys = perSession / 2;
    const int clicks = perSession - keys;

    QTemporaryDir folder;
    brokerRun broker;
    // the session servers take it from the broker
    broker.setEnvironmentVariable(QStringLiteral("QT_LOGGING_RULES"), QLatin1String(FrameLines));
    const QString snapshot = folder.filePath(QStringLiteral("served.png"));
    if (!folder.isValid() || !broker.startForSnapshots(snapshot, 2, codec->brokerArguments)) {
        state.SkipWithError(
            qPrintable(QStringLiteral("the broker did not start: ") + broker.output()));
        return;
    }
    ViewResults results[Views.size()];
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t turn = 0; turn < Views.size(); ++turn) {
                const std::size_t index = (turn + std::size_t(round)) % Views.size();
                const View &view = Views[index];
                const QString label = QStringLiteral("%1x%2-%3-%4-round%5")
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(QLatin1String(codec->name))
                                          .arg(QLatin1String(view.name))
                                          .arg(round + 1);
                GlassSession session(broker, snapshot, size, label);
                QString error;
                if (!session.start(view, *codec, &error) || !session.runInputs(keys, clicks, &error)
                    || !session.finish(&results[index], &error)) {
                    state.SkipWithError(
                        qPrintable(QStringLiteral("%1 view: %2").arg(view.title, error)));
                    return;
                }
            }
        }
        state.SetIterationTime(1);
    }
    for (std::size_t index = 0; index < Views.size(); ++index)
        reportView(state, prefixOf(Views[index]), results[index]);
}

void registerBenchmarks()
{
    for (const QSize size : { QSize(1280, 720), QSize(1920, 1080) }) {
        for (const Codec &codec : Codecs) {
            const std::string name = "BM_GlassLatency/" + std::to_string(size.width()) + "x"
                + std::to_string(size.height()) + "/" + codec.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_GlassLatency, size, &codec)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// The summary of one view: its figures against the floor and the client's figure.
std::string viewSummary(const std::string &name, const View &view, const double *f)
{
    const bool latencyMet = f[10] <= 1.0 && f[11] <= 1.0;
    const bool figureMet = std::abs(f[15] - 1) <= MostFigureDeviation;
    std::string notes;
    if (f[13] > 0)
        notes = huxBenchRatioReporter::line(" (%.0f inputs' frames not told apart)", f[13]);
    return huxBenchRatioReporter::line(
               "%s %s view: input to glass p50 %.1f ms, p95 %.1f ms, p99 %.1f ms over %.0f "
               "inputs; floor %.1f ms, the p50 of the answering frames' stage sums (p50s: render "
               "%.1f, grab %.1f, encode %.1f, wire %.1f, decode and hand-over %.1f, draw %.1f)%s; "
               "waits besides (p50s: input to render %.1f, frame clock %.1f, hand-over to draw "
               "%.1f, drawn to screen %.1f); p50 takes %.2fx its goal (floor + %.1f ms), p99 "
               "%.2fx its goal (floor + %.1f ms) (goal: at most 1.00x each)",
               name.c_str(), view.title, f[0], f[1], f[2], f[12], f[3], f[4], f[5], f[6], f[7],
               f[8], f[9], notes.c_str(), f[18], f[19], f[20], f[21], f[10], P50AboveFloorMs, f[11],
               P99AboveFloorMs)
        + huxBenchRatioReporter::missedMark(latencyMet) + "\n"
        + huxBenchRatioReporter::line(
               "%s %s view: the statistics' \"Input to picture\" %.1f ms against %.1f ms on the "
               "glass (median of the same last %d inputs; %.0f of %.0f inputs measured by the "
               "client): %.2fx, the session farthest from the glass (goal: %.2fx to %.2fx)",
               name.c_str(), view.title, f[16], f[17], ClientFigureInputs, f[14], f[12], f[15],
               1 - MostFigureDeviation, 1 + MostFigureDeviation)
        + huxBenchRatioReporter::missedMark(figureMet);
}

std::vector<std::string> counterNames()
{
    std::vector<std::string> names;
    for (const View &view : Views) {
        for (const char *counter : ViewCounters)
            names.push_back(prefixOf(view) + counter);
    }
    return names;
}

std::string summary(const std::string &name, const std::vector<double> &f)
{
    const double *openGl = f.data();
    const double *direct3D = f.data() + ViewCounterCount;
    const double ratio = openGl[0] > 0 ? direct3D[0] / openGl[0] : 0;
    const double apart = ratio > 0 ? std::max(ratio, 1 / ratio) : 0;
    return viewSummary(name, Views[0], openGl) + "\n" + viewSummary(name, Views[1], direct3D) + "\n"
        + huxBenchRatioReporter::line("%s: the Direct3D view takes %.2fx the time of the "
                                      "OpenGL view to the glass (p50 %.1f against %.1f ms; "
                                      "goal: within %.1fx of each other)",
                                      name.c_str(), ratio, direct3D[0], openGl[0], MostViewRatio)
        + huxBenchRatioReporter::missedMark(apart > 0 && apart <= MostViewRatio);
}

/*!
 * Starts an X server of this program's own and points DISPLAY at it: its
 * process id, 0 when it did not start. The server picks a free display
 * itself and names it on the pipe (-displayfd); it ends with this program,
 * however this program ends.
 */
pid_t startVirtualScreen()
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 0;
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return 0;
    }
    if (server == 0) {
        // only async-signal-safe calls until exec
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        close(pipeEnds[0]);
        if (pipeEnds[1] != 3) {
            dup2(pipeEnds[1], 3);
            close(pipeEnds[1]);
        }
        // it names the displays it finds taken while it looks for a free one
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, 2);
        const char *arguments[] = { "Xvfb",         "-displayfd", "3",       "-nolisten",
                                    "tcp",          "-noreset",   "-screen", "0",
                                    "1920x1200x24", "+extension", "GLX",     nullptr };
        execvp(arguments[0], const_cast<char *const *>(arguments));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string display;
    char c = 0;
    // the number and a line end, once the server takes connections
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(pipeEnds[0]);
    if (display.empty()) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        return 0;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return server;
}

} // namespace

int main(int argc, char **argv)
{
    // the client decodes H.264 through the stand-in runtime, which the
    // children find on LD_LIBRARY_PATH
    huxBenchRestartWithStandInRuntimes(argv, "HUX_BENCH_GLASS_RESTARTED", HUX_MFX_STANDIN_DIR,
                                       HUX_CUDA_STANDIN_DIR, false);
    const pid_t screen = startVirtualScreen();
    if (!screen) {
        std::fprintf(stderr,
                     "bench_glass: Xvfb did not start (run Xvfb -displayfd 1 to see why)\n");
        return 1;
    }
    int status = 1;
    {
        QCoreApplication application(argc, argv);
        registerBenchmarks();
        huxBenchRatioReporter reporter(counterNames(), summary);
        status = reporter.run(argc, argv);
    }
    kill(screen, SIGTERM);
    waitpid(screen, nullptr, 0);
    return status;
}
