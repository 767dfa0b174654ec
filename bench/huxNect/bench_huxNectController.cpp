// The skeleton data controller's work per sensor frame, against the frame
// period of the sensor (33 ms): for each of 1,000 scripted frames of two
// users, the worker's choice of the user, the frame event, the controller's
// user processing, pose recognition, state machine, depth feedback on a
// 640 x 480 depth map, and the mouse and touch events for the widget under
// the hand. The script has the active user rest, push and drag with the
// right arm and touch with both, while a second user stands behind.
#include "QImageUShort.h"
#include "QSkeletonDataController.h"
#include "QSkeletonDataEvent.h"
#include "huxBenchRatioReporter.h"
#include "huxScriptedSkeletonSensor.h"
#include "huxSyntheticUser.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
constexpr const char *ShareCounter = "share_of_frame_period";
constexpr double framePeriodSeconds = 0.033;
constexpr int framesPerRun = 1000;
constexpr int width = 640;
constexpr int height = 480;
constexpr int activeId = 2;
constexpr int bystanderId = 5;

// a body in front of a wall, as a sensor delivers it
struct Maps
{
    QImageUShort depth { width, height };
    QImageUShort users { width, height };
    Maps()
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double dx = (x - width / 2) / 90.0;
                const double dy = (y - height / 2) / 180.0;
                const bool body = dx * dx + dy * dy < 1.0;
                depth.setPixel(x, y, body ? 1500 + (x + y) % 200 : 3500 + x % 300);
                users.setPixel(x, y, body ? activeId : 0);
            }
        }
    }
};

// One cycle of 100 frames: rest, right-arm push and drag, rest, both arms
// forward and up (a touch), rest. The angles are the arms' swing forward.
QList<QPair<double, double>> cycle()
{
    QList<QPair<double, double>> arms;
    auto hold = [&arms](double left, double right, int frames) {
        for (int frame = 0; frame < frames; ++frame)
            arms << qMakePair(left, right);
    };
    auto swing = [&arms](double leftFrom, double leftTo, double rightFrom, double rightTo,
                         int frames) {
        for (int frame = 1; frame <= frames; ++frame) {
            const double t = double(frame) / frames;
            arms << qMakePair(leftFrom + (leftTo - leftFrom) * t,
                              rightFrom + (rightTo - rightFrom) * t);
        }
    };
    hold(0, 0, 10);
    swing(0, 0, 0, 90, 8);
    hold(0, 90, 4);
    swing(0, 0, 90, 120, 16);
    swing(0, 0, 120, 0, 8);
    hold(0, 0, 6);
    swing(0, 90, 0, 90, 8);
    swing(90, 110, 90, 110, 20);
    swing(110, 0, 110, 0, 10);
    hold(0, 0, 10);
    return arms;
}

QList<QList<QSkeletonData>> script()
{
    static const Maps maps;
    huxSyntheticUser active(activeId);
    huxSyntheticUser bystander(bystanderId);
    active.setMapsEnabled(false);
    bystander.setMapsEnabled(false).setTorso({ 900, 0, 3200 });
    const QList<QPair<double, double>> arms = cycle();
    QList<QList<QSkeletonData>> frames;
    for (int index = 0; index < framesPerRun; ++index) {
        const QPair<double, double> pose = arms.at(index % arms.size());
        active.setArmRaise(QSkeletonData::LeftSide, pose.first)
            .setArmRaise(QSkeletonData::RightSide, pose.second);
        QSkeletonData first = active.nextFrame();
        QSkeletonData second = bystander.nextFrame();
        for (QSkeletonData *user : { &first, &second }) {
            user->setDepthMap(maps.depth);
            user->setUserMap(maps.users);
        }
        frames << QList<QSkeletonData> { first, second };
    }
    return frames;
}

void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ControllerFrame(benchmark::State &state)
{
    // the window of the workstation: a grid of buttons over the screen
    QWidget window;
    auto *grid = new QGridLayout(&window);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            grid->addWidget(new QPushButton(QStringLiteral("%1").arg(row * 4 + column)), row,
                            column);
    }
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();

    ScriptedHandRecognizer::registerProcesses();
    ScriptedWorker worker;
    worker.initializeNow();
    QSkeletonDataController *controller = QSkeletonDataController::instance();
    controller->setReceiver(&window);
    const QList<QList<QSkeletonData>> frames = script();
    long depthImages = 0;
    QObject::connect(controller, &QSkeletonDataController::processedDepthImageReady,
                     [&depthImages]() { ++depthImages; });

    // the user is followed (the worker picks the one who raised an arm) and
    // the first second of a new user is over before the clock runs
    auto deliver = [&](const QList<QSkeletonData> &users) {
        QScopedPointer<QSkeletonDataEvent> event(
            QSkeletonDataEvent::createEvent(worker.select(users), QImage(), QImage()));
        if (event)
            QCoreApplication::sendEvent(controller, event.data());
    };
    runEventLoopFor(50);
    controller->setInteractive(true);
    for (int index = 10; index < 40; ++index)
        deliver(frames.at(index));
    runEventLoopFor(1100);

    double seconds = 0;
    long frameCount = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const QList<QSkeletonData> &users : frames)
            deliver(users);
        const auto end = Clock::now();
        const double elapsed = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        frameCount += frames.size();
        // the controller's timers (area, arm default) run between sequences
        QCoreApplication::processEvents();
    }
    if (!controller->interactive() || controller->eventCount() == 0)
        state.SkipWithError("the script did not keep the interaction going");
    state.counters["events_sent"] = double(controller->eventCount());
    state.counters["depth_images"] = double(depthImages);
    state.counters[ShareCounter] = seconds / double(frameCount) / framePeriodSeconds;
    QSkeletonDataController::destroy();
}
BENCHMARK(BM_ControllerFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    huxBenchRatioReporter reporter(
        { ShareCounter }, [](const std::string &name, const std::vector<double> &ratios) {
            return huxBenchRatioReporter::line("%s: one two-user frame takes %.2f %% of the 33 ms "
                                               "frame period (goal: under 3 %%)",
                                               name.c_str(), ratios.front() * 100.0)
                + huxBenchRatioReporter::missedMark(ratios.front() < 0.03);
        });
    return reporter.run(argc, argv);
}
