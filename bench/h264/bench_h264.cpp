// Decoding frame rate of the hardware decoder plug-ins against libavcodec
// decoding the same 1920x1080 H.264 stream (made by ffmpeg/libx264 at start)
// in the same iterations, so that the ratio holds on a noisy machine:
//
// - reference: libavcodec's H.264 decoder, one thread and low delay (as the
//   stand-in runtimes use it), from access unit to decoded YUV picture;
// - each plug-in, loaded by the plug-in manager and created by the decoder
//   factory: setInput() and update() per access unit ("decode"), and the
//   same plus copyOutputBGRA() ("decode + BGRA"), the whole picture in the
//   caller's memory as the Direct3D view takes it.
//
// Where the machine has no vendor runtime the plug-ins run on the stand-in
// runtimes of platform/runtimes: the program starts itself again with their
// folders on LD_LIBRARY_PATH (the dynamic loader reads it only at start-up).

#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoder.h"
#include "huxBenchRatioReporter.h"
#include "huxH264TestStream.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int streamFrames = 60;
const huxH264TestStream *stream = nullptr;

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// libavcodec's decoder, one picture out per access unit in.
class referenceDecoder
{
public:
    referenceDecoder()
    {
        const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_codec = avcodec_alloc_context3(h264);
        m_packet = av_packet_alloc();
        m_picture = av_frame_alloc();
        if (!m_codec || !m_packet || !m_picture)
            return;
        m_codec->thread_count = 1;
        m_codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
        m_ready = avcodec_open2(m_codec, h264, nullptr) == 0;
    }
    ~referenceDecoder()
    {
        av_frame_free(&m_picture);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
    }
    referenceDecoder(const referenceDecoder &) = delete;
    referenceDecoder &operator=(const referenceDecoder &) = delete;

    bool isReady() const { return m_ready; }
    void restart() { avcodec_flush_buffers(m_codec); }

    // false when the access unit gives no picture
    bool decode(const QByteArray &accessUnit)
    {
        m_packet->data = reinterpret_cast<uint8_t *>(const_cast<char *>(accessUnit.constData()));
        m_packet->size = accessUnit.size();
        if (avcodec_send_packet(m_codec, m_packet) < 0)
            return false;
        const bool decoded = avcodec_receive_frame(m_codec, m_picture) == 0;
        av_frame_unref(m_picture);
        return decoded;
    }

private:
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_picture = nullptr;
    bool m_ready = false;
};

// One pass over the whole stream from its first key frame; false when a frame fails.
bool decodeStream(huxAbstractVideoDecoder *decoder, std::vector<unsigned char> *bgra)
{
    if (!decoder->initialize(stream->size))
        return false;
    for (const QByteArray &accessUnit : stream->accessUnits) {
        decoder->setInput(accessUnit, 0);
        if (decoder->update() != 0)
            return false;
        if (bgra) {
            const QSize size = decoder->outputSize();
            bgra->resize(std::size_t(size.width()) * std::size_t(size.height()) * 4);
            if (!decoder->copyOutputBGRA(bgra->data()))
                return false;
        }
    }
    return true;
}

void BM_H264Decode(benchmark::State &state, const char *pluginName, const char *factoryKey)
{
    if (!decoderPluginTest::loadPlugin(QString::fromLatin1(pluginName))) {
        state.SkipWithError("the plug-in does not load");
        return;
    }
    const std::unique_ptr<huxAbstractVideoDecoder> decoder(
        decoderPluginTest::createDecoder(QString::fromLatin1(factoryKey)));
    referenceDecoder reference;
    if (!decoder || !reference.isReady()) {
        state.SkipWithError("no decoder");
        return;
    }

    std::vector<unsigned char> bgra;
    double referenceSeconds = 0, decodeSeconds = 0, bgraSeconds = 0;
    for (auto _ : state) {
        const auto referenceStart = Clock::now();
        reference.restart();
        for (const QByteArray &accessUnit : stream->accessUnits) {
            if (!reference.decode(accessUnit)) {
                state.SkipWithError("libavcodec failed");
                return;
            }
        }
        const auto decodeStart = Clock::now();
        if (!decodeStream(decoder.get(), nullptr)) {
            state.SkipWithError("the plug-in's decoder failed");
            return;
        }
        const auto bgraStart = Clock::now();
        if (!decodeStream(decoder.get(), &bgra)) {
            state.SkipWithError("the plug-in's decoder failed");
            return;
        }
        const auto end = Clock::now();
        referenceSeconds += secondsBetween(referenceStart, decodeStart);
        decodeSeconds += secondsBetween(decodeStart, bgraStart);
        bgraSeconds += secondsBetween(bgraStart, end);
        state.SetIterationTime(secondsBetween(decodeStart, bgraStart));
    }
    const double frames = double(state.iterations()) * stream->accessUnits.size();
    state.counters["fps_libavcodec"] = frames / referenceSeconds;
    state.counters["fps_decode"] = frames / decodeSeconds;
    state.counters["fps_decode_bgra"] = frames / bgraSeconds;
    state.counters["ratio_decode"] = referenceSeconds / decodeSeconds;
    state.counters["ratio_decode_bgra"] = referenceSeconds / bgraSeconds;
}
BENCHMARK_CAPTURE(BM_H264Decode, quickSyncDecoder, "quickSyncDecoder", "quickSyncDecoder")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_H264Decode, cuvidFrameDecoder, "cuvidFrameDecoder", "cudaVideoDecoder")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool hasLibrary(const char *soname)
{
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library)
        dlclose(library);
    return library != nullptr;
}

// Puts the stand-in runtimes where the dynamic loader looks and starts the
// program again. The Intel stand-in is only taken by the SDK dispatcher when
// the machine has no Intel device; the CUDA stand-in only when no driver is
// installed.
void useStandInRuntimesWhereNeeded(char **argv)
{
    const char *marker = "HUX_BENCH_H264_RUNTIMES";
    if (std::getenv(marker))
        return;
    std::string path = HUX_MFX_STANDIN_DIR;
    if (!hasLibrary("libcuda.so.1") || !hasLibrary("libnvcuvid.so.1"))
        path += std::string(":") + HUX_CUDA_STANDIN_DIR;
    if (const char *previous = std::getenv("LD_LIBRARY_PATH"))
        path += std::string(":") + previous;
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    setenv(marker, "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("bench_h264: cannot restart with the stand-in runtimes");
}

} // namespace

int main(int argc, char **argv)
{
    useStandInRuntimesWhereNeeded(argv);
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

    huxBenchRatioReporter reporter(
        { "ratio_decode", "ratio_decode_bgra" },
        [](const std::string &name, const std::vector<double> &ratios) {
            return huxBenchRatioReporter::line(
                "%s: %.2f of libavcodec's frame rate decoding, %.2f with the BGRA copy "
                "(goal: at least 0.8)",
                name.c_str(), ratios.at(0), ratios.at(1));
        });
    const int exitCode = reporter.run(argc, argv);
    stream = nullptr;
    return exitCode;
}
