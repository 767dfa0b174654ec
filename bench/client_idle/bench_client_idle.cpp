// CPU time of a session over 10 s, measured with the demo session server
// started by the broker and the telvora-client program (OpenGL view, image
// decoder), from /proc/<pid>/stat:
//
// - BM_ClientIdle: the client with a served window that does not change,
//   against the same session with a window that changes all the time (the
//   demo server's TELVORA_DEMO_ANIMATE), in the same run so that the ratio
//   holds on a noisy machine. Goal: the still session below 5 % of the
//   changing one.
// - BM_IdleSession: the session server and the client while the served
//   window does not change, per second of session. Goal: at most 1 % of a
//   core each.
//
// Without a display the program starts itself again under xvfb-run.

#include "brokerRun.h"
#include "clientProgramRun.h"
#include "controllerTestSupport.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "processFigures.h"

#include <QGuiApplication>
#include <QSettings>
#include <QThread>

#include <benchmark/benchmark.h>

#include <vector>

using namespace testSupport;

namespace {

constexpr int measuredSeconds = 10;
constexpr int settleMs = 2000; // start-up work of the client after its first picture
const QSize sessionSize(800, 600);

struct SessionCpu
{
    double client = -1; // seconds over measuredSeconds
    double server = -1;
};

// The CPU time of client and session server over measuredSeconds of a
// session; negative on failure, with error saying why.
SessionCpu sessionCpuSeconds(bool changingWindow, QString *error)
{
    if (changingWindow)
        qputenv("TELVORA_DEMO_ANIMATE", "1"); // the session server inherits it from the broker
    else
        qunsetenv("TELVORA_DEMO_ANIMATE");
    brokerRun broker;
    const quint16 firstServerPort = unusedPorts(2);
    if (!firstServerPort || !broker.start(firstServerPort, 1)) {
        *error = QStringLiteral("the broker did not start: ") + broker.output();
        return {};
    }
    clientProgramHome home;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("application/pos"), QPoint(0, 0));
        settings.setValue(QStringLiteral("application/size"), sessionSize);
    }
    clientProgramRun client(home);
    const QString size = QStringLiteral("%1x%2").arg(sessionSize.width()).arg(sessionSize.height());
    if (!client.start(broker.clientArguments() + QStringList {
                        QStringLiteral("--decoder"), QStringLiteral("image"),
                        QStringLiteral("--size"), size, QStringLiteral("--screen-size"), size,
                        QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") })
        || !client.waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), 60000)
                .hasMatch()) {
        *error = QStringLiteral("the session did not start: ") + client.standardError();
        return {};
    }
    QThread::msleep(settleMs);
    const QList<qint64> servers = broker.sessionServerProcessIds();
    const qint64 server = servers.size() == 1 ? servers.first() : 0;
    const double clientStart = cpuSeconds(client.processId());
    const double serverStart = server ? cpuSeconds(server) : -1;
    QThread::sleep(measuredSeconds);
    const double clientEnd = cpuSeconds(client.processId());
    const double serverEnd = server ? cpuSeconds(server) : -1;
    client.terminate();
    if (clientStart < 0 || clientEnd < 0 || serverStart < 0 || serverEnd < 0) {
        *error = QStringLiteral("no CPU time for the client or the session server");
        return {};
    }
    return { clientEnd - clientStart, serverEnd - serverStart };
}

void BM_ClientIdle(benchmark::State &state)
{
    double stillSeconds = 0, changingSeconds = 0;
    for (auto _ : state) {
        QString error;
        const double changing = sessionCpuSeconds(true, &error).client;
        const double still = changing < 0 ? -1 : sessionCpuSeconds(false, &error).client;
        if (still < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        stillSeconds += still;
        changingSeconds += changing;
        state.SetIterationTime(still);
    }
    const double wall = double(state.iterations()) * measuredSeconds;
    state.counters["cpu_still_percent"] = 100 * stillSeconds / wall;
    state.counters["cpu_changing_percent"] = 100 * changingSeconds / wall;
    state.counters["ratio"] = changingSeconds > 0 ? stillSeconds / changingSeconds : 0;
}
BENCHMARK(BM_ClientIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

constexpr double IdleGoalPercent = 1.0;

void BM_IdleSession(benchmark::State &state)
{
    SessionCpu total { 0, 0 };
    for (auto _ : state) {
        QString error;
        const SessionCpu still = sessionCpuSeconds(false, &error);
        if (still.client < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        total.client += still.client;
        total.server += still.server;
        state.SetIterationTime(still.server);
    }
    const double wall = double(state.iterations()) * measuredSeconds;
    state.counters["idle_server_percent"] = 100 * total.server / wall;
    state.counters["idle_client_percent"] = 100 * total.client / wall;
}
BENCHMARK(BM_IdleSession)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // the client program needs a display
    huxBenchRestartWithDisplay(argv);
    QGuiApplication application(argc, argv);
    huxBenchRatioReporter reporter(std::vector<huxBenchRatioReporter::Summary> {
        { { "ratio", "cpu_still_percent", "cpu_changing_percent" },
          [](const std::string &name, const std::vector<double> &figures) {
              return huxBenchRatioReporter::line(
                         "%s: the client's CPU time with a still window (%.1f %% of a core) is "
                         "%.3fx "
                         "that with a changing window (%.1f %%) (goal: below 0.05x)",
                         name.c_str(), figures.at(1), figures.at(0), figures.at(2))
                  + huxBenchRatioReporter::missedMark(figures.at(0) < 0.05);
          } },
        { { "idle_server_percent", "idle_client_percent" },
          [](const std::string &name, const std::vector<double> &figures) {
              const bool met = figures.at(0) <= IdleGoalPercent && figures.at(1) <= IdleGoalPercent;
              return huxBenchRatioReporter::line(
                         "%s: a still %d x %d window costs the session server %.2f %% and the "
                         "client "
                         "%.2f %% of a core per second of session (goal: at most %.0f %% each)",
                         name.c_str(), sessionSize.width(), sessionSize.height(), figures.at(0),
                         figures.at(1), IdleGoalPercent)
                  + huxBenchRatioReporter::missedMark(met);
          } } });
    return reporter.run(argc, argv);
}
