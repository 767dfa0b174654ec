// The server's grab of a frame against a memcpy of the frame's bytes, in the
// same iterations, the two taking turns at going first.
//
// Ours is what the video thread does with every frame before the encoder
// compresses it: huxAbstractVideoEncoder::grabInput() (the copy of the host's
// texture queued into a pixel-pack buffer), glFinish() (the server waits for
// the copy before it lets the host draw again) and readGrabbedPicture() (the
// buffer mapped and its rows written into the picture the change check and
// the encoder read, turned upright). As in the server, the picture of the
// frame before is held meanwhile, as the change check holds the picture it
// sent, so the grab writes into the other of its two pictures.
//
// The reference copies the window's bytes (width x height x 4) with memcpy()
// into one of two buffers in turn. Goal: at most 2x its time.
//
// The texture is filled as the host fills its shared texture (RGBA8 from
// B, G, R, A words, linear filtering) with noise; before and after the timed
// iterations the grabbed picture must be the texture's texels, upright, to
// the bit, in the layout the grab reads them in (the driver's own: R, G, B, A
// bytes with Mesa). Sizes: 1280 x 720, 1920 x 1080, and the 1920 x 1080
// window in the 1920 x 1088 picture of the H.264 test encoder (whole
// macroblocks: the picture's last rows are the margin the grab clears).
// Needs an OpenGL context: run under xvfb-run -a; without one the benchmarks
// end with an error.

#include "huxBenchAlternatingComparison.h"
#include "huxBenchHostTexture.h"
#include "huxBenchOffscreenGl.h"
#include "huxBenchRatioReporter.h"
#include "qtImageVideoEncoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *RatioCounter = "ratio_to_memcpy";
constexpr const char *OursCounter = "grab_ms";
constexpr const char *ReferenceCounter = "memcpy_ms";
constexpr double MostRatio = 2.0;

// The OpenGL context of the benchmarks, when the platform has one.
huxBenchOffscreenGl *gl = nullptr;

// Random bytes, opaque: the host's window.
QImage makeWindow(const QSize &size)
{
    QImage window(size, QImage::Format_ARGB32);
    QRandomGenerator random(quint32(size.width() * size.height()));
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(window.scanLine(y));
        random.fillRange(line, size.width());
        for (int x = 0; x < size.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    return window;
}

// The picture a flipped grab of the window must give: upright at the bottom,
// the rest 0, the pixels in the layout the grab chose.
bool isUprightWindow(const QImage &picture, const QImage &argbWindow)
{
    const QImage window = argbWindow.convertToFormat(picture.format());
    if (window.format() != picture.format() || picture.width() != window.width())
        return false;
    const int margin = picture.height() - window.height();
    const std::size_t lineBytes = std::size_t(window.width()) * 4;
    const std::vector<uchar> zeros(lineBytes, 0);
    for (int line = 0; line < picture.height(); ++line) {
        const uchar *expected = line < margin ? zeros.data() : window.constScanLine(line - margin);
        if (std::memcmp(picture.constScanLine(line), expected, lineBytes) != 0)
            return false;
    }
    return true;
}

void BM_Grab(benchmark::State &state, QSize windowSize, QSize pictureSize)
{
    if (!gl || !gl->isReady()) {
        state.SkipWithError("no OpenGL context (run under xvfb-run -a)");
        return;
    }
    const QImage window = makeWindow(windowSize);
    huxBenchHostTexture texture(gl->context().functions(), window);

    qtImageVideoEncoder encoder; // grabs flipped, as every encoder of the server
    encoder.initialize(pictureSize, 30, 6000);
    QImage held; // the picture of the frame before, as the change check holds it
    const auto grab = [&] {
        if (!texture.grabInto(&encoder))
            return false;
        QImage picture = encoder.readGrabbedPicture();
        const bool read = !picture.isNull();
        held = std::move(picture);
        return read;
    };
    if (!grab() || !isUprightWindow(held, window)) {
        state.SkipWithError("the grabbed picture is not the window");
        return;
    }

    // two copies taking turns, as the grab's two pictures do
    const std::size_t bytes = std::size_t(windowSize.width()) * windowSize.height() * 4;
    std::vector<uchar> copies[2] = { std::vector<uchar>(bytes), std::vector<uchar>(bytes) };
    int nextCopy = 0;
    double oursSeconds = 0;
    double referenceSeconds = 0;
    const auto timed = [](double *sum, auto work) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = work();
        *sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    };
    huxBenchCompareAlternately(
        state, RatioCounter, [&] { return timed(&oursSeconds, grab); },
        [&] {
            timed(&referenceSeconds, [&] {
                std::memcpy(copies[nextCopy].data(), window.constBits(), bytes);
                nextCopy = 1 - nextCopy;
                return true;
            });
        });
    if (!isUprightWindow(held, window))
        state.SkipWithError("the grabbed picture is not the window");
    const double iterations = double(state.iterations());
    state.counters[OursCounter] = 1000.0 * oursSeconds / iterations;
    state.counters[ReferenceCounter] = 1000.0 * referenceSeconds / iterations;
}

void registerBenchmarks()
{
    struct Case
    {
        QSize window, picture;
    };
    for (const Case &size : { Case { QSize(1280, 720), QSize(1280, 720) },
                              Case { QSize(1920, 1080), QSize(1920, 1080) },
                              Case { QSize(1920, 1080), QSize(1920, 1088) } }) {
        std::string name = "BM_Grab/" + std::to_string(size.window.width()) + "x"
            + std::to_string(size.window.height());
        if (size.picture != size.window)
            name += "_in_" + std::to_string(size.picture.width()) + "x"
                + std::to_string(size.picture.height());
        benchmark::RegisterBenchmark(name.c_str(), BM_Grab, size.window, size.picture)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    huxBenchOffscreenGl::useOffscreenPlatformWithoutDisplay();
    QGuiApplication application(argc, argv);

    huxBenchOffscreenGl environment;
    gl = &environment;
    registerBenchmarks();

    huxBenchRatioReporter reporter(
        { RatioCounter, OursCounter, ReferenceCounter },
        [](const std::string &name, const std::vector<double> &figures) {
            return huxBenchRatioReporter::timeRatioLine(
                       name, figures.at(0), "memcpy() of the frame's bytes",
                       huxBenchRatioReporter::line("at most %.2gx", MostRatio))
                + huxBenchRatioReporter::line(" [grab %.2f ms, memcpy %.2f ms a frame]",
                                              figures.at(1), figures.at(2))
                + huxBenchRatioReporter::missedMark(figures.at(0) <= MostRatio);
        });
    const int exitCode = reporter.run(argc, argv);
    gl = nullptr;
    return exitCode;
}
