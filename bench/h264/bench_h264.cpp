// The H.264 decoding of the stand-in runtimes, and the decoder plug-ins' own
// work per 1920x1080 picture, each against a reference doing the same work
// on the same input in the same iterations, so that the ratios hold on a
// noisy machine.
//
// Decoding: each stand-in runtime decodes a stream, through the calls its
// plug-in makes, a picture per access unit as the client gets them (Intel:
// DecodeFrameAsync and the sync point, into NV12 surfaces; CUVID: the parse
// with each access unit, whose callbacks decode, map the picture and copy it
// to the host), against libavcodec decoding the same access units in the
// same process with 8 threads as "ffmpeg -threads 8" does (frame and slice
// threads, pictures held back as long as its threads want). The stream is
// the server encoder's: ultrafast, zerolatency, sliced threads cutting each
// picture into as many slices as the test encoder does
// (huxX264PictureEncoder::slicesFor(): 4 at 1280x720 and 6 at 1920x1080 on 8
// cores), constant quality 23 capped at 20 Mbit/s, at 1280x720 and
// 1920x1080, of a moving test pattern and of that pattern under noise that
// changes every picture (the worst case: every macroblock coded anew). Each
// side opens its decoder once and decodes the whole stream in every
// iteration, as a long stream that starts anew at its key frame (libavcodec
// drains its threads at the stream's end), the sides taking turns at going
// first; libavcodec on one thread is timed beside them for comparison. A
// first pass outside the timing checks that our pictures are libavcodec's,
// byte for byte. Goal: at most 1.2 times libavcodec's time.
//
// Picture out: on a real device the decoding and, for Quick Sync, the colour
// conversion run on the GPU. What each plug-in does on the CPU to hand a
// decoded picture over as BGRA bytes (copyOutputBGRA(), as the Direct3D view
// takes it) is measured against the same work done by libswscale:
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
// Each plug-in decodes the stream's first picture once and then takes it out
// again and again. The goal is at most 1.0 times libswscale's time.
//
// Where the machine has no vendor runtime the plug-ins run on the stand-in
// runtimes of platform/runtimes: the program starts itself again with their
// folders on LD_LIBRARY_PATH (the dynamic loader reads it only at start-up).

#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoder.h"
#include "huxBenchRatioReporter.h"
#include "huxBenchRestart.h"
#include "huxCuvidTestSession.h"
#include "huxH264TestStream.h"
#include "huxMfxTestPipeline.h"
#include "huxX264PictureEncoder.h"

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
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace testSupport;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int streamFrames = 5;
const huxH264TestStream *stream = nullptr;

// the streams of the decoding benchmarks, by width, height and noise
using decodeStreamKey = std::tuple<int, int, bool>;
const std::map<decodeStreamKey, huxH264TestStream> *decodeStreams = nullptr;
constexpr int decodeStreamFrames = 30;
// as "ffmpeg -threads 8"
constexpr int referenceThreads = 8;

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

// The visible picture as packed NV12: luma rows, then interleaved chroma rows.
QByteArray packedNv12(const AVFrame &picture)
{
    const int chromaWidth = (picture.width + 1) / 2;
    const int chromaRows = (picture.height + 1) / 2;
    QByteArray packed(picture.width * picture.height + 2 * chromaWidth * chromaRows, '\0');
    char *out = packed.data();
    for (int row = 0; row < picture.height; ++row, out += picture.width)
        std::copy_n(picture.data[0] + row * picture.linesize[0], picture.width, out);
    for (int row = 0; row < chromaRows; ++row) {
        const uint8_t *u = picture.data[1] + row * picture.linesize[1];
        const uint8_t *v = picture.data[2] + row * picture.linesize[2];
        for (int column = 0; column < chromaWidth; ++column) {
            *out++ = char(u[column]);
            *out++ = char(v[column]);
        }
    }
    return packed;
}

// One side of the decoding comparison: opened outside the timing, then it
// decodes the whole stream, a picture per access unit as the client gets
// them; the pictures' packed NV12 goes into *pictures when asked for.
class streamDecoder
{
public:
    virtual ~streamDecoder() = default;
    virtual bool open(const huxH264TestStream &input) = 0;
    virtual bool decode(const huxH264TestStream &input, QList<QByteArray> *pictures) = 0;
};

// libavcodec in the same process, as ffmpeg opens it with -threads N: frame
// and slice threads, each picture handed out when its threads are done.
class libavcodecSide : public streamDecoder
{
public:
    explicit libavcodecSide(int threads)
        : m_threads(threads)
    { }
    ~libavcodecSide() override
    {
        av_frame_free(&m_picture);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
    }

    bool open(const huxH264TestStream &) override
    {
        const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_codec = h264 ? avcodec_alloc_context3(h264) : nullptr;
        m_packet = av_packet_alloc();
        m_picture = av_frame_alloc();
        if (!m_codec || !m_packet || !m_picture)
            return false;
        m_codec->thread_count = m_threads;
        return avcodec_open2(m_codec, h264, nullptr) == 0;
    }

    bool decode(const huxH264TestStream &input, QList<QByteArray> *pictures) override
    {
        int out = 0;
        const auto receive = [&] {
            while (avcodec_receive_frame(m_codec, m_picture) == 0) {
                if (pictures)
                    pictures->append(packedNv12(*m_picture));
                av_frame_unref(m_picture);
                ++out;
            }
        };
        for (const QByteArray &unit : input.accessUnits) {
            if (av_new_packet(m_packet, unit.size()) < 0)
                return false;
            std::copy(unit.begin(), unit.end(), m_packet->data);
            const int sent = avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
            if (sent < 0)
                return false;
            receive();
        }
        avcodec_send_packet(m_codec, nullptr);
        receive();
        // drained: the next pass starts on a decoder that takes packets again
        avcodec_flush_buffers(m_codec);
        return out == input.frameCount();
    }

private:
    const int m_threads;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_picture = nullptr;
};

// The Intel stand-in, driven through the SDK as the Quick Sync plug-in drives
// it: each access unit decoded into an NV12 surface and waited for.
class mfxSide : public streamDecoder
{
public:
    bool open(const huxH264TestStream &input) override
    {
        m_pipeline.append(input.accessUnits.first());
        return m_pipeline.openStatus() == MFX_ERR_NONE && m_pipeline.setUp() == MFX_ERR_NONE;
    }

    bool decode(const huxH264TestStream &input, QList<QByteArray> *pictures) override
    {
        for (int i = 0; i < input.frameCount(); ++i) {
            // open() left the first access unit in the bitstream
            if (i > 0 || m_bitstreamEmpty)
                m_pipeline.append(input.accessUnits.at(i));
            if (m_pipeline.decodeNv12Picture() != MFX_ERR_NONE)
                return false;
            if (pictures)
                pictures->append(m_pipeline.decodedNv12());
        }
        m_bitstreamEmpty = true;
        return true;
    }

private:
    huxMfxTestPipeline m_pipeline { MFX_IMPL_SOFTWARE };
    bool m_bitstreamEmpty = false;
};

// The CUDA stand-in, driven as the CUVID plug-in drives it: each access unit
// parsed as a whole picture, whose callbacks decode it, map it and copy it
// to the host.
class cuvidSide : public streamDecoder
{
public:
    bool open(const huxH264TestStream &input) override
    {
        m_session = std::make_unique<huxCuvidTestSession>(input.size);
        m_session->keepAllFrames = false;
        return m_session->initialize();
    }

    bool decode(const huxH264TestStream &input, QList<QByteArray> *pictures) override
    {
        const int codedHeight = m_session->alignedSize.height();
        for (const QByteArray &unit : input.accessUnits) {
            if (m_session->update(unit.constData(), unit.size(),
                                  CUVID_PKT_TIMESTAMP | CUVID_PKT_ENDOFPICTURE)
                    != CUDA_SUCCESS
                || m_session->frames.isEmpty())
                return false;
            if (pictures)
                pictures->append(m_session->frames.last().packedNv12(input.size, codedHeight));
        }
        return true;
    }

private:
    std::unique_ptr<huxCuvidTestSession> m_session;
};

enum class standInRuntime { Intel, Cuda };

std::unique_ptr<streamDecoder> ourDecoder(standInRuntime runtime)
{
    if (runtime == standInRuntime::Intel)
        return std::make_unique<mfxSide>();
    return std::make_unique<cuvidSide>();
}

// args: width, height, noise (0 or 1)
void BM_H264Decode(benchmark::State &state, standInRuntime runtime)
{
    const decodeStreamKey key(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    if (!decodeStreams || decodeStreams->count(key) == 0) {
        state.SkipWithError("no stream");
        return;
    }
    const huxH264TestStream &input = decodeStreams->at(key);

    // 0 ours, 1 libavcodec with 8 threads, 2 libavcodec on one thread;
    // each decodes the stream again and again, as a long stream that
    // starts anew at its key frame
    constexpr int sides = 3;
    std::unique_ptr<streamDecoder> decoders[sides] = {
        ourDecoder(runtime), std::make_unique<libavcodecSide>(referenceThreads),
        std::make_unique<libavcodecSide>(1)
    };
    // a first pass outside the timing fills the decoders' buffers and
    // keeps the pictures of ours and of the reference
    QList<QByteArray> firstPictures[2];
    for (int side = 0; side < sides; ++side) {
        if (!decoders[side]->open(input)
            || !decoders[side]->decode(input, side < 2 ? &firstPictures[side] : nullptr)) {
            state.SkipWithError(side == 0 ? "our decoder failed" : "libavcodec failed");
            return;
        }
    }
    if (firstPictures[0].size() != input.frameCount() || firstPictures[0] != firstPictures[1]) {
        state.SkipWithError("our pictures are not libavcodec's");
        return;
    }

    double seconds[sides] = {};
    int first = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < sides; ++turn) {
            const int side = (first + turn) % sides;
            const auto start = Clock::now();
            if (!decoders[side]->decode(input, nullptr)) {
                state.SkipWithError(side == 0 ? "our decoder failed" : "libavcodec failed");
                return;
            }
            const double taken = secondsBetween(start, Clock::now());
            seconds[side] += taken;
            if (side == 0)
                state.SetIterationTime(taken / input.frameCount());
        }
        first = (first + 1) % sides;
    }
    const double pictures = double(state.iterations()) * input.frameCount();
    state.counters["ms_ours"] = seconds[0] * 1000 / pictures;
    state.counters["ms_libavcodec_8_threads"] = seconds[1] * 1000 / pictures;
    state.counters["ms_libavcodec_1_thread"] = seconds[2] * 1000 / pictures;
    state.counters["decode_ratio"] = seconds[0] / seconds[1];
}

void decodeArguments(benchmark::internal::Benchmark *benchmark)
{
    for (const auto &[width, height] : { std::pair(1280, 720), std::pair(1920, 1080) })
        for (int noise : { 0, 1 })
            benchmark->Args({ width, height, noise });
    benchmark->ArgNames({ "width", "height", "noise" });
    benchmark->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_H264Decode, intel, standInRuntime::Intel)->Apply(decodeArguments);
BENCHMARK_CAPTURE(BM_H264Decode, cuda, standInRuntime::Cuda)->Apply(decodeArguments);

// The server encoder's stream (see the top of the file) of the moving test
// pattern, with noise that changes every picture or without.
bool makeDecodeStreams(const QString &folder, std::map<decodeStreamKey, huxH264TestStream> *made)
{
    const huxH264TestStreamMaker maker(folder, huxH264TestStreamMaker::NoReference,
                                       huxH264TestStreamMaker::Plain);
    for (const auto &[width, height] : { std::pair(1280, 720), std::pair(1920, 1080) }) {
        // with sliced threads libx264 cuts each picture into a slice per thread
        const int slices = huxX264PictureEncoder::slicesFor(QSize(width, height));
        const QString x264Parameters =
            QStringLiteral("sliced-threads=1:threads=%1:keyint=250:repeat-headers=1").arg(slices);
        const QStringList serverEncoder = {
            "-preset",  "ultrafast", "-tune",    "zerolatency", "-crf",         "23",
            "-maxrate", "20000k",    "-bufsize", "10000k",      "-x264-params", x264Parameters
        };
        for (const bool noisy : { false, true }) {
            const QString source = QStringLiteral("testsrc2=size=%1x%2:rate=25%3")
                                       .arg(width)
                                       .arg(height)
                                       .arg(noisy ? ",noise=alls=24:allf=t+u" : "");
            const QString name =
                QStringLiteral("decode-%1x%2-%3").arg(width).arg(height).arg(noisy);
            if (!maker.make(name, QSize(width, height), decodeStreamFrames, serverEncoder,
                            &(*made)[decodeStreamKey(width, height, noisy)], source))
                return false;
        }
    }
    return true;
}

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
    std::map<decodeStreamKey, huxH264TestStream> madeForDecoding;
    if (!makeDecodeStreams(folder.path(), &madeForDecoding)) {
        std::fprintf(stderr, "bench_h264: ffmpeg could not make the decoding streams\n");
        return 1;
    }
    decodeStreams = &madeForDecoding;

    huxBenchRatioReporter reporter({
        { { "decode_ratio", "ms_ours", "ms_libavcodec_8_threads", "ms_libavcodec_1_thread" },
          [](const std::string &name, const std::vector<double> &figures) {
              return huxBenchRatioReporter::line(
                         "%s: %.2f ms per picture, %.2fx the time of libavcodec with %d threads "
                         "(%.2f ms; goal: at most 1.2x; libavcodec on one thread: %.2f ms)",
                         name.c_str(), figures.at(1), figures.at(0), referenceThreads,
                         figures.at(2), figures.at(3))
                  + huxBenchRatioReporter::missedMark(figures.at(0) <= 1.2);
          } },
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
    decodeStreams = nullptr;
    return exitCode;
}
