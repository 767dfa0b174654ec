// Depth-map filters and pose-library records: each benchmark runs our code and
// a reference on the same input in the same iterations, so that the ratio
// holds on a busy machine. The hover data controller is measured against the
// period of the sensor whose frames it handles.
#include "QImageUShort.h"
#include "QSkeletonData.h"
#include "QSkeletonDepthMapFilterEngine.h"
#include "QSkeletonDepthMapInvertFilter.h"
#include "QSkeletonDepthMapThresholdFilter.h"
#include "QSkeletonReader.h"
#include "QSkeletonWriter.h"
#include "QVeltapTouchDataController.h"
#include "huxBenchAlternatingComparison.h"
#include "huxBenchOpenCVThreads.h"
#include "huxBenchRatioReporter.h"
#include "huxScriptedVeltapTouchProducer.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {
using Clock = std::chrono::steady_clock;
constexpr const char *RatioCounter = "ratio_to_reference";
constexpr const char *FramePeriodShareCounter = "share_of_frame_period";
// a finger-hover sensor delivers 60 frames a second
constexpr double SensorFramePeriodSeconds = 1.0 / 60.0;
constexpr int ScriptedFrames = 1000;
constexpr int Width = 640;
constexpr int Height = 480;
constexpr unsigned short User = 2;

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// A standing user in front of a wall: a smooth body at about 1.5 m with a
// hand reaching forward, the wall at 3 to 4 m, a few dropped readings.
struct Scene
{
    QImageUShort depth { Width, Height };
    QImageUShort users { Width, Height };
    QSkeletonData frame;

    Scene()
    {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const double dx = (x - Width / 2) / 90.0;
                const double dy = (y - Height / 2) / 180.0;
                const bool body = dx * dx + dy * dy < 1.0;
                const bool hand = std::hypot(x - 470, y - 200) < 30;
                unsigned short d = static_cast<unsigned short>(3000 + 4 * x / 3 + (y % 7));
                if (body)
                    d = static_cast<unsigned short>(1500 + 200 * (dx * dx + dy * dy));
                if (hand)
                    d = static_cast<unsigned short>(900 + (x + y) % 11);
                if ((x * 7 + y * 13) % 97 == 0)
                    d = 0;
                depth.setPixel(x, y, d);
                users.setPixel(x, y, body || hand ? User : 0);
            }
        }
        frame.setId(User);
        frame.setSource(QSkeletonData::ONI);
        frame.setDepthMap(depth);
        frame.setUserMap(users);
    }
    cv::Mat depthMat() const
    {
        return cv::Mat(Height, Width, CV_16UC1, const_cast<unsigned short *>(depth.constBits()));
    }
};

const Scene &scene()
{
    static const Scene s;
    return s;
}

// the filter engine with the threshold both threshold benchmarks use
struct ThresholdEngine
{
    ThresholdEngine()
    {
        filter.setThreshold(1200);
        engine.addFilter(&filter);
    }
    QSkeletonDepthMapThresholdFilter filter;
    QSkeletonDepthMapFilterEngine engine;
};

// threshold filter against cv::threshold on the same 16-bit map
void BM_ThresholdFilter(benchmark::State &state)
{
    const Scene &s = scene();
    ThresholdEngine thresholded;
    QSkeletonDepthMapFilterEngine &engine = thresholded.engine;
    const cv::Mat depth = s.depthMat();
    cv::Mat reference;
    huxBenchCompareAlternately(
        state, RatioCounter, [&] { benchmark::DoNotOptimize(engine.process(s.frame)); },
        [&] {
            cv::threshold(depth, reference, 1199, 8191, cv::THRESH_BINARY);
            benchmark::DoNotOptimize(reference.data);
        });
}
BENCHMARK(BM_ThresholdFilter)->UseManualTime()->Unit(benchmark::kMicrosecond);

// invert filter against cv::subtract (8192 - depth) on the same 16-bit map
void BM_InvertFilter(benchmark::State &state)
{
    const Scene &s = scene();
    QSkeletonDepthMapInvertFilter filter;
    QSkeletonDepthMapFilterEngine engine;
    engine.addFilter(&filter);
    const cv::Mat depth = s.depthMat();
    cv::Mat reference;
    huxBenchCompareAlternately(
        state, RatioCounter, [&] { benchmark::DoNotOptimize(engine.process(s.frame)); },
        [&] {
            cv::subtract(cv::Scalar(8192), depth, reference);
            benchmark::DoNotOptimize(reference.data);
        });
}
BENCHMARK(BM_InvertFilter)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The coloured user image from the thresholded map against OpenCV's table
// look-ups over the same pixels: cv::LUT of the 8-bit user labels into ARGB
// words and cv::LUT of an 8-bit grey image into alpha, joined by a bitwise and.
void BM_ColouredUserImage(benchmark::State &state)
{
    const Scene &s = scene();
    ThresholdEngine thresholded;
    QSkeletonDepthMapFilterEngine &engine = thresholded.engine;
    engine.process(s.frame);
    const QColor colour(70, 130, 180, 200);

    cv::Mat labels;
    cv::Mat(Height, Width, CV_16UC1, const_cast<unsigned short *>(s.users.constBits()))
        .convertTo(labels, CV_8U);
    cv::Mat grey;
    s.depthMat().convertTo(grey, CV_8U, 1.0 / 32);
    cv::Mat userLut(1, 256, CV_32SC1, cv::Scalar(0));
    userLut.at<int>(User) = int(colour.rgba() | 0xff000000u);
    cv::Mat alphaLut(1, 256, CV_32SC1);
    for (int g = 0; g < 256; ++g)
        alphaLut.at<int>(g) = int((quint32(255 - g) << 24) | 0x00ffffffu);
    cv::Mat coloured, alpha, reference;
    huxBenchCompareAlternately(
        state, RatioCounter,
        [&] {
            const QImage image = engine.createDepthImageFromOutput(s.frame, colour);
            benchmark::DoNotOptimize(image.constBits());
        },
        [&] {
            cv::LUT(labels, userLut, coloured);
            cv::LUT(grey, alphaLut, alpha);
            cv::bitwise_and(coloured, alpha, reference);
            benchmark::DoNotOptimize(reference.data);
        });
}
BENCHMARK(BM_ColouredUserImage)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One record with a 640x480 depth map written to a new pose library, read
// back and the library removed, against the floor of that work: qCompress +
// Base64 of the same bytes and back. Every iteration makes a new file: a file
// truncated as it is opened again has its previous contents sent to disk when
// it is closed (ext4 does that for files replaced by truncation), and the next
// truncation waits for that disk write, which on a busy disk cost several
// milliseconds that neither writing nor reading a record is about.
void BM_PoseRecordWithDepthMap(benchmark::State &state)
{
    const Scene &s = scene();
    QSkeletonData frame = s.frame;
    frame.setUserMap(QImageUShort());
    QSkeletonDataPoint joint;
    joint.setPos({ 0.5, 0.25 });
    joint.setVec({ 10, 20, 1500 });
    joint.setConfidence(1);
    for (const auto part : { QSkeletonData::Head, QSkeletonData::Torso, QSkeletonData::LeftHand,
                             QSkeletonData::RightHand })
        frame.setBodyPart(part, joint);

    QTemporaryDir dir;
    const QString path = dir.filePath("record.xml");
    const QByteArray raw = QByteArray::fromRawData(
        reinterpret_cast<const char *>(s.depth.constBits()), Width * Height * 2);
    bool same = true;
    huxBenchCompareAlternately(
        state, RatioCounter,
        [&] {
            {
                QSkeletonWriter writer;
                writer.setIncludeDepthMap(true);
                writer.open(path, false);
                writer.serializeQSkeletonData(frame);
            }
            {
                QSkeletonReader reader;
                reader.open(path);
                same = reader.readNext() && reader.data().depthMap() == s.depth;
            }
            QFile::remove(path);
        },
        [&] {
            const QByteArray text = qCompress(raw, 4).toBase64();
            const QByteArray back = qUncompress(QByteArray::fromBase64(text));
            benchmark::DoNotOptimize(back.constData());
        });
    if (!same)
        state.SkipWithError("the record did not read back");
}
BENCHMARK(BM_PoseRecordWithDepthMap)->UseManualTime()->Unit(benchmark::kMillisecond);

// The hover data controller, which the library makes as its singleton.
class HoverController : public QVeltapTouchDataController
{
public:
    HoverController() = default;
    ~HoverController() override = default;
};

// 1,000 frames of a ten-finger hand, 24-inch screen seen by a centred sensor
// (millimetres, the plane at y = 0): in every 100 frames, 20 of the hand
// hovering, 30 with one finger touching (the mouse), 30 with two (a touch
// sequence), 10 of an open hand hovering and 10 of it touching; the hand
// drifts across the screen all the time.
QList<QVeltapTouchData> scriptedTenFingerFrames()
{
    QList<QVeltapTouchData> frames;
    for (int f = 0; f < ScriptedFrames; ++f) {
        const int phase = f % 100;
        const bool open = phase >= 80;
        const int touching = phase < 20 ? 0 : phase < 50 ? 1 : phase < 80 ? 2 : phase < 90 ? 0 : 1;
        QVeltapTouchData frame;
        frame.setTimestamp(f);
        for (int i = 0; i < 10; ++i) {
            QVeltapTouchData::Finger finger;
            finger.id = i;
            const float y = i < touching ? 0.0f : -(150.0f + 10.0f * i);
            finger.fingerTip = QVector3D(-200.0f + 40.0f * i + 0.2f * phase, y,
                                         -100.0f + 0.5f * (f % 200) + 3.0f * i);
            finger.handSpeed = QVector3D(1.0f, 0.5f, 0.0f);
            finger.handPose = open ? QVeltapTouchData::OpenHorizontal : QVeltapTouchData::Default;
            frame.appendFingerData(finger);
        }
        frames << frame;
    }
    return frames;
}

// The controller's work for one frame (frame loop, mappers, state decisions,
// hover, mouse and touch events to a window of buttons) as a share of the
// sensor's frame period, over the scripted sequence.
void BM_HoverControllerTenFingerFrame(benchmark::State &state)
{
    const QList<QVeltapTouchData> frames = scriptedTenFingerFrames();
    QWidget receiver;
    receiver.setGeometry(QGuiApplication::primaryScreen()->geometry());
    int clicks = 0;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 8; ++column) {
            auto *button = new QPushButton(QStringLiteral("%1,%2").arg(row).arg(column), &receiver);
            button->setGeometry(column * receiver.width() / 8, row * receiver.height() / 6,
                                receiver.width() / 8, receiver.height() / 6);
            QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        }
    }
    receiver.show();
    huxScriptedVeltapTouchProducer producer(QAbstractVeltapTouchController::FOGALE);
    HoverController controller;
    controller.setProducer(&producer);
    controller.setReceiver(&receiver);
    controller.defaultCalibration(QAbstractVeltapTouchController::FOGALE, 0, 24.0);
    controller.setAdvancedSettingValue(QVeltapTouchDataController::MaximumFingerDistance, 300.0);
    QCoreApplication::processEvents(); // starts the state machine

    double seconds = 0;
    qint64 frame = 0;
    for (auto _ : state) {
        const QVeltapTouchData &data = frames.at(int(frame++ % frames.size()));
        const auto start = Clock::now();
        producer.deliver(data);
        const auto end = Clock::now();
        seconds += secondsBetween(start, end);
        state.SetIterationTime(secondsBetween(start, end));
    }
    state.counters[FramePeriodShareCounter] =
        seconds / double(state.iterations()) / SensorFramePeriodSeconds;
    // every touching phase presses a button and lets it go
    if (clicks == 0)
        state.SkipWithError("no mouse sequence reached a button");
}
BENCHMARK(BM_HoverControllerTenFingerFrame)
    ->Iterations(ScriptedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The reference each ratio is taken against, by benchmark name.
std::string referenceOf(const std::string &name)
{
    static const std::map<std::string, std::string> references {
        { "BM_ThresholdFilter", "cv::threshold" },
        { "BM_InvertFilter", "cv::subtract" },
        { "BM_ColouredUserImage", "cv::LUT and cv::bitwise_and" },
        { "BM_PoseRecordWithDepthMap", "qCompress and Base64 of the same bytes" },
    };
    const auto reference = references.find(name.substr(0, name.find('/')));
    return reference != references.end() ? reference->second : std::string("the reference");
}
} // namespace

int main(int argc, char **argv)
{
    // no display needed, and no settings or logs of the user's touched
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char *folder : { "HUX_SETTINGS_DIR", "HUX_DATA_DIR", "HUX_LOG_DIR" }) {
        if (qEnvironmentVariableIsEmpty(folder))
            qputenv(folder, home.filePath(QString::fromLatin1(folder)).toLocal8Bit());
    }
    QApplication application(argc, argv);
    const int openCvThreads = huxBenchUseOpenCVThreads(argc, argv);
    huxBenchRatioReporter reporter({
        { { RatioCounter },
          [openCvThreads](const std::string &name, const std::vector<double> &ratios) {
              const std::string reference = referenceOf(name);
              const bool openCv = reference.rfind("cv::", 0) == 0;
              return huxBenchRatioReporter::timeRatioLine(
                  name, ratios.at(0),
                  openCv
                      ? huxBenchRatioReporter::line("%s on %d OpenCV thread%s", reference.c_str(),
                                                    openCvThreads, openCvThreads == 1 ? "" : "s")
                      : reference,
                  1.5);
          } },
        { { FramePeriodShareCounter },
          [](const std::string &name, const std::vector<double> &shares) {
              return huxBenchRatioReporter::line(
                         "%s: one frame takes %.3f %% of the sensor's %.1f ms frame period "
                         "(goal: under 3 %%)",
                         name.c_str(), 100.0 * shares.at(0), 1000.0 * SensorFramePeriodSeconds)
                  + huxBenchRatioReporter::missedMark(shares.at(0) < 0.03);
          } },
    });
    return reporter.run(argc, argv);
}
