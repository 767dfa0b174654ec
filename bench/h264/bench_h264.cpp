// The decoder plug-ins' own work per 1920x1080 picture, against libswscale
// doing the same work on the same picture in the same iterations, so that the
// ratio holds on a noisy machine.
//
// On a real device the decoding and, for Quick Sync, the colour conversion
// run on the GPU. What each plug-in does on the CPU to hand a decoded picture
// over as BGRA bytes (copyOutputBGRA(), as the Direct3D view takes it) is
// measured against the same work done by libswscale:
//
// - Quick Sync: the SDK's video processing converts the NV12 picture into
//   RGB4 and the plug-in copies that surface out. Where the picture is
//   converted on the CPU, by the stand-in runtime, that conversion and the
//   copy together are compared with libswscale converting the NV12 picture
//   into BGRA with the filter the stand-in's conversion stands for (bicubic
//   chroma, accurate rounding, chroma interpolated for every pixel). The copy
//   alone is printed beside it: on a device that converts on the GPU it is
//   all the plug-in spends per picture.
// - CUVID converts its host NV12 copy on the CPU with chroma taken per 2 x 2
//   block: against libswscale's point-sampled NV12 to BGRA.
//
// The stand-in runtimes' software decoding is left out: each plug-in decodes
// the stream's first picture once and then takes it out again and again. The
// goal is at most 1.0 times libswscale's time.
//
// Where the machine has no vendor runtime the plug-ins run on the stand-in
// runtimes of platform/runtimes: the program starts itself again with their
// folders on LD_LIBRARY_PATH (the dynamic loader reads it only at start-up).

#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoder.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxH264TestStream.h"
#include "huxMfxTestPipeline.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testSupport;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int streamFrames = 5;
const huxH264TestStream *stream = nullptr;

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// The stream's first picture as NV12 (decoded by libavcodec) and
// libswscale's conversion of it into BGRA.
class referenceConversion
{
public:
    explicit referenceConversion(int scalerFlags)
    {
        const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *codec = avcodec_alloc_context3(h264);
        AVPacket *packet = av_packet_alloc();
        AVFrame *picture = av_frame_alloc();
        const QByteArray &first = stream->accessUnits.first();
        if (codec && packet && picture && avcodec_open2(codec, h264, nullptr) == 0
            && av_new_packet(packet, first.size()) == 0) {
            std::copy(first.begin(), first.end(), packet->data);
            if (avcodec_send_packet(codec, packet) == 0 && avcodec_send_packet(codec, nullptr) == 0
                && avcodec_receive_frame(codec, picture) == 0)
                takeNv12(*picture);
        }
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        m_scaler = sws_getContext(m_width, m_height, AV_PIX_FMT_NV12, m_width, m_height,
                                  AV_PIX_FMT_BGRA, scalerFlags, nullptr, nullptr, nullptr);
        m_bgra.resize(std::size_t(m_width) * std::size_t(m_height) * 4);
    }
    ~referenceConversion() { sws_freeContext(m_scaler); }
    referenceConversion(const referenceConversion &) = delete;
    referenceConversion &operator=(const referenceConversion &) = delete;

    bool isReady() const { return m_scaler && !m_nv12.empty(); }

    void convert()
    {
        const uint8_t *const planes[4] = { m_nv12.data(),
                                           m_nv12.data() + std::size_t(m_width) * m_height };
        const int strides[4] = { m_width, m_width };
        uint8_t *const target[4] = { m_bgra.data() };
        const int targetStrides[4] = { m_width * 4 };
        sws_scale(m_scaler, planes, strides, 0, m_height, target, targetStrides);
        benchmark::DoNotOptimize(m_bgra.data());
    }

private:
    void takeNv12(const AVFrame &picture)
    {
        m_width = picture.width;
        m_height = picture.height;
        m_nv12.resize(std::size_t(m_width) * std::size_t(m_height) * 3 / 2);
        for (int row = 0; row < m_height; ++row)
            std::copy_n(picture.data[0] + row * picture.linesize[0], m_width,
                        m_nv12.data() + std::size_t(row) * m_width);
        uint8_t *chroma = m_nv12.data() + std::size_t(m_width) * m_height;
        for (int row = 0; row < m_height / 2; ++row)
            for (int column = 0; column < m_width / 2; ++column) {
                chroma[std::size_t(row) * m_width + 2 * column] =
                    picture.data[1][row * picture.linesize[1] + column];
                chroma[std::size_t(row) * m_width + 2 * column + 1] =
                    picture.data[2][row * picture.linesize[2] + column];
            }
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_nv12;
    std::vector<uint8_t> m_bgra;
    SwsContext *m_scaler = nullptr;
};

// Decodes the stream until the decoder shows its first picture.
bool decodeFirstPicture(huxAbstractVideoDecoder *decoder)
{
    if (!decoder->initialize(stream->size))
        return false;
    for (const QByteArray &accessUnit : stream->accessUnits) {
        decoder->setInput(accessUnit, 0);
        if (decoder->update() != 0)
            return false;
        if (!decoder->outputSize().isEmpty())
            return true;
    }
    return false;
}

// The plug-in's decoder, showing the stream's first picture; null (and the
// benchmark stopped with an error) when it cannot.
std::unique_ptr<huxAbstractVideoDecoder>
pluginShowingFirstPicture(benchmark::State &state, const char *pluginName, const char *factoryKey)
{
    if (!decoderPluginTest::loadPlugin(QString::fromLatin1(pluginName))) {
        state.SkipWithError("the plug-in does not load");
        return nullptr;
    }
    std::unique_ptr<huxAbstractVideoDecoder> decoder(
        decoderPluginTest::createDecoder(QString::fromLatin1(factoryKey)));
    if (decoder && !decodeFirstPicture(decoder.get())) {
        state.SkipWithError("the plug-in's decoder failed");
        return nullptr;
    }
    return decoder;
}

// the conversion libswscale makes where the Intel stand-in runtime does not use its own
constexpr int StandInScalerFlags =
    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

void BM_H264PictureOut(benchmark::State &state, const char *pluginName, const char *factoryKey)
{
    const std::unique_ptr<huxAbstractVideoDecoder> decoder =
        pluginShowingFirstPicture(state, pluginName, factoryKey);
    referenceConversion reference(SWS_POINT);
    if (!decoder || !reference.isReady()) {
        state.SkipWithError("no decoder");
        return;
    }
    const QSize size = decoder->outputSize();
    std::vector<unsigned char> bgra(std::size_t(size.width()) * std::size_t(size.height()) * 4);

    constexpr int picturesPerIteration = 20;
    double referenceSeconds = 0, pluginSeconds = 0;
    for (auto _ : state) {
        const auto referenceStart = Clock::now();
        for (int picture = 0; picture < picturesPerIteration; ++picture)
            reference.convert();
        const auto pluginStart = Clock::now();
        for (int picture = 0; picture < picturesPerIteration; ++picture) {
            if (!decoder->copyOutputBGRA(bgra.data())) {
                state.SkipWithError("the plug-in gave no picture");
                return;
            }
            benchmark::DoNotOptimize(bgra.data());
        }
        const auto end = Clock::now();
        referenceSeconds += secondsBetween(referenceStart, pluginStart);
        pluginSeconds += secondsBetween(pluginStart, end);
        state.SetIterationTime(secondsBetween(pluginStart, end) / picturesPerIteration);
    }
    const double pictures = double(state.iterations()) * picturesPerIteration;
    state.counters["ms_libswscale"] = referenceSeconds * 1000 / pictures;
    state.counters["ms_plugin"] = pluginSeconds * 1000 / pictures;
    state.counters["ratio"] = pluginSeconds / referenceSeconds;
}

// The Quick Sync plug-in's picture out where the runtime converts on the CPU:
// the runtime's NV12 to RGB4 conversion of the decoded picture, driven through
// the SDK as the plug-in drives it, and the plug-in's copy of the result.
void BM_QuickSyncPictureOut(benchmark::State &state)
{
    const std::unique_ptr<huxAbstractVideoDecoder> decoder =
        pluginShowingFirstPicture(state, "quickSyncDecoder", "quickSyncDecoder");
    referenceConversion reference(StandInScalerFlags);
    if (!decoder || !reference.isReady()) {
        state.SkipWithError("no decoder");
        return;
    }
    // the runtime's conversion, on the same first picture
    huxMfxTestPipeline pipeline(MFX_IMPL_SOFTWARE);
    pipeline.append(stream->accessUnits.first());
    if (pipeline.openStatus() != MFX_ERR_NONE || pipeline.setUp() != MFX_ERR_NONE
        || pipeline.decodePicture() != MFX_ERR_NONE) {
        state.SkipWithError("the runtime does not decode the stream");
        return;
    }
    const QSize size = decoder->outputSize();
    std::vector<unsigned char> bgra(std::size_t(size.width()) * std::size_t(size.height()) * 4);

    constexpr int picturesPerIteration = 10;
    double referenceSeconds = 0, conversionSeconds = 0, copySeconds = 0;
    bool conversionFirst = false;
    for (auto _ : state) {
        // each side takes its turn at going first
        const auto referenceTurn = [&] {
            const auto start = Clock::now();
            for (int picture = 0; picture < picturesPerIteration; ++picture)
                reference.convert();
            referenceSeconds += secondsBetween(start, Clock::now());
        };
        if (!conversionFirst)
            referenceTurn();
        double ours = 0;
        for (int picture = 0; picture < picturesPerIteration; ++picture) {
            const auto start = Clock::now();
            if (pipeline.processAgain() != MFX_ERR_NONE) {
                state.SkipWithError("the runtime's conversion failed");
                return;
            }
            const auto converted = Clock::now();
            if (!decoder->copyOutputBGRA(bgra.data())) {
                state.SkipWithError("the plug-in gave no picture");
                return;
            }
            benchmark::DoNotOptimize(bgra.data());
            const auto end = Clock::now();
            conversionSeconds += secondsBetween(start, converted);
            copySeconds += secondsBetween(converted, end);
            ours += secondsBetween(start, end);
        }
        if (conversionFirst)
            referenceTurn();
        conversionFirst = !conversionFirst;
        state.SetIterationTime(ours / picturesPerIteration);
    }
    const double pictures = double(state.iterations()) * picturesPerIteration;
    state.counters["ms_libswscale"] = referenceSeconds * 1000 / pictures;
    state.counters["ms_plugin"] = (conversionSeconds + copySeconds) * 1000 / pictures;
    state.counters["ms_copy"] = copySeconds * 1000 / pictures;
    state.counters["ratio"] = (conversionSeconds + copySeconds) / referenceSeconds;
}
BENCHMARK(BM_QuickSyncPictureOut)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_H264PictureOut, cuvidFrameDecoder, "cuvidFrameDecoder", "cudaVideoDecoder")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    huxBenchRestartWithStandInRuntimes(argv, "HUX_BENCH_H264_RUNTIMES", HUX_MFX_STANDIN_DIR,
                                       HUX_CUDA_STANDIN_DIR, false);
    QCoreApplication application(argc, argv);

    QTemporaryDir folder;
    huxH264TestStream made;
    const huxH264TestStreamMaker maker(folder.path(), huxH264TestStreamMaker::NoReference);
    if (!folder.isValid()
        || !maker.make("bench", QSize(1920, 1080), streamFrames,
                       { "-preset", "ultrafast", "-profile:v", "baseline" }, &made)) {
        std::fprintf(stderr, "bench_h264: ffmpeg could not make the test stream\n");
        return 1;
    }
    stream = &made;

    huxBenchRatioReporter reporter({
        { { "ratio", "ms_plugin", "ms_libswscale", "ms_copy" },
          [](const std::string &name, const std::vector<double> &figures) {
              return huxBenchRatioReporter::line(
                         "%s: %.3f ms per 1080p picture for the runtime's NV12 to RGB4 "
                         "conversion and the plug-in's copy (%.3f ms of it), %.2fx libswscale's "
                         "NV12 to BGRA with the same filter (%.3f ms; goal: at most 1.0x)",
                         name.c_str(), figures.at(1), figures.at(3), figures.at(0), figures.at(2))
                  + huxBenchRatioReporter::missedMark(figures.at(0) <= 1.0);
          } },
        { { "ratio", "ms_plugin", "ms_libswscale" },
          [](const std::string &name, const std::vector<double> &figures) {
              return huxBenchRatioReporter::line(
                         "%s: %.3f ms per 1080p picture, %.2fx libswscale's point-sampled NV12 "
                         "to BGRA (%.3f ms; goal: at most 1.0x)",
                         name.c_str(), figures.at(1), figures.at(0), figures.at(2))
                  + huxBenchRatioReporter::missedMark(figures.at(0) <= 1.0);
          } },
    });
    const int exitCode = reporter.run(argc, argv);
    stream = nullptr;
    return exitCode;
}
