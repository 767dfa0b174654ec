// CPU time of the telvora-client program (OpenGL view, image decoder) over
// 10 s of a session whose served window does not change, against the same
// session with a window that changes all the time (the demo server's
// TELVORA_DEMO_ANIMATE), measured in the same run so that the ratio holds on
// a noisy machine. Goal: the still session below 5 % of the changing one.
//
// Without a display the program starts itself again under xvfb-run.

#include "brokerRun.h"
#include "clientProgramRun.h"
#include "controllerTestSupport.h"
#include "huxBenchRatioReporter.h"

#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr int measuredSeconds = 10;
constexpr int settleMs = 2000; // start-up work of the client after its first picture
const QSize sessionSize(800, 600);

// user and system CPU time of a process, in seconds; negative when unknown
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // the fields after the command name, which is in parentheses
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The client's CPU time over measuredSeconds of a session; negative on failure.
double sessionCpuSeconds(bool changingWindow, QString *error)
{
    if (changingWindow)
        qputenv("TELVORA_DEMO_ANIMATE", "1"); // the session server inherits it from the broker
    else
        qunsetenv("TELVORA_DEMO_ANIMATE");
    brokerRun broker;
    const quint16 firstServerPort = unusedPorts(2);
    if (!firstServerPort || !broker.start(firstServerPort, 1)) {
        *error = QStringLiteral("the broker did not start: ") + broker.output();
        return -1;
    }
    clientProgramHome home;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("application/pos"), QPoint(0, 0));
        settings.setValue(QStringLiteral("application/size"), sessionSize);
    }
    clientProgramRun client(home);
    const QString size = QStringLiteral("%1x%2").arg(sessionSize.width()).arg(sessionSize.height());
    if (!client.start({ QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--port"), QString::number(broker.port()),
                        QStringLiteral("--decoder"), QStringLiteral("image"),
                        QStringLiteral("--size"), size, QStringLiteral("--screen-size"), size,
                        QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") })
        || !client.waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), 60000)
                .hasMatch()) {
        *error = QStringLiteral("the session did not start: ") + client.standardError();
        return -1;
    }
    QThread::msleep(settleMs);
    const double start = cpuSeconds(client.processId());
    QThread::sleep(measuredSeconds);
    const double end = cpuSeconds(client.processId());
    client.terminate();
    if (start < 0 || end < 0) {
        *error = QStringLiteral("no CPU time for the client");
        return -1;
    }
    return end - start;
}

void BM_ClientIdle(benchmark::State &state)
{
    double stillSeconds = 0, changingSeconds = 0;
    for (auto _ : state) {
        QString error;
        const double changing = sessionCpuSeconds(true, &error);
        const double still = changing < 0 ? -1 : sessionCpuSeconds(false, &error);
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

// The client program needs a display.
void useDisplay(char **argv)
{
    if (std::getenv("DISPLAY"))
        return;
    std::vector<char *> arguments { const_cast<char *>("xvfb-run"), const_cast<char *>("-a") };
    // this program's own path: /proc/self/exe would be xvfb-run's
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return;
    arguments.push_back(self);
    for (char **argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execvp("xvfb-run", arguments.data());
    std::perror("bench_client_idle: cannot start xvfb-run");
}

} // namespace

int main(int argc, char **argv)
{
    useDisplay(argv);
    QGuiApplication application(argc, argv);
    huxBenchRatioReporter reporter(
        { "ratio", "cpu_still_percent", "cpu_changing_percent" },
        [](const std::string &name, const std::vector<double> &figures) {
            return huxBenchRatioReporter::line(
                       "%s: the client's CPU time with a still window (%.1f %% of a core) is %.3fx "
                       "that with a changing window (%.1f %%) (goal: below 0.05x)",
                       name.c_str(), figures.at(1), figures.at(0), figures.at(2))
                + huxBenchRatioReporter::missedMark(figures.at(0) < 0.05);
        });
    return reporter.run(argc, argv);
}
