// H.264 encode: huxX264PictureEncoder::encode(), the compression step of
// the demo's test encoder (huxX264TestEncoder::update() reads the grab back,
// converts it into NV12 and hands it to it), against libx264 called directly
// with the same settings on the same NV12 pictures, the two taking turns at
// going first in every iteration, each alone while it runs. The settings are
// set up on their own here: the option list libx264 writes into the first
// access unit of each stream must be the same, or the benchmark stops. (The
// streams' bytes differ from run to run: with the bandwidth cap, libx264's
// row-by-row rate control of slices coded side by side depends on how far
// the other slices have got.)
//
// The pictures are two seconds of a window scrolling text and noisy images
// by a few pixels a picture (no two pictures alike), coded one after the
// other as a stream at 30 frames per second, with the most bandwidth a client
// asks for, 20000 kbit/s, and with 5000 kbit/s, where the bandwidth cap
// holds every picture down.
//
// Before the timing, the stream is compared with the stream of one slice
// coded in one thread (the settings before sliced threads): its bit rate and
// its PSNR (all samples of Y, U and V against the NV12 input, decoded by
// libavcodec, which must give each picture back as soon as it has its
// access unit). Goals: at most 1.1x libx264's time, a 1080p picture in at
// most 10 ms, a bit rate within 10 % and a PSNR within 0.5 dB of the
// one-slice stream's.

#include "h264EncodeBenchmark.h"

#include "huxAbstractVideoEncoder.h"
#include "huxBenchScrollingWindow.h"
#include "huxX264PictureEncoder.h"

#include <QByteArray>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint> // before x264.h
#include <x264.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FrameRate = 30;
constexpr int SequencePictures = 2 * FrameRate;

constexpr double TimeRatioGoal = 1.1;
constexpr double FullHdMillisecondsGoal = 10.;
constexpr double BitRateTolerance = 0.10;
constexpr double PsnrTolerance = 0.5;

constexpr const char *RatioCounter = "h264_ratio_to_libx264";
constexpr const char *MillisecondsCounter = "h264_ms_per_picture";
constexpr const char *OneSliceMillisecondsCounter = "h264_one_slice_ms_per_picture";
constexpr const char *BitRateCounter = "h264_kbit_per_s";
constexpr const char *OneSliceBitRateCounter = "h264_one_slice_kbit_per_s";
constexpr const char *PsnrCounter = "h264_psnr_db";
constexpr const char *OneSlicePsnrCounter = "h264_one_slice_psnr_db";
constexpr const char *HeightCounter = "h264_height";
constexpr const char *SlicesCounter = "h264_slices";

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

struct nv12Picture
{
    std::vector<uint8_t> y;
    std::vector<uint8_t> uv;
};

// The scrolling window's pictures as the test encoder hands them to libx264.
std::vector<nv12Picture> scrollingPictures(const QSize &size)
{
    huxBenchScrollingWindow window(size);
    QImage picture(size, QImage::Format_ARGB32);
    std::vector<nv12Picture> pictures(SequencePictures);
    for (nv12Picture &nv12 : pictures) {
        window.render(&picture);
        nv12.y.resize(std::size_t(size.width()) * std::size_t(size.height()));
        nv12.uv.resize(std::size_t(size.width()) * std::size_t(size.height() / 2));
        huxAbstractVideoEncoder::imageToYuv420(picture, nv12.y.data(), nv12.uv.data(),
                                               unsigned(size.width()));
    }
    return pictures;
}

// libx264 with the test encoder's settings at the given number of sliced threads.
class directX264
{
public:
    directX264(const QSize &size, int bandwidth, int threads)
        : m_size(size)
    {
        x264_param_t parameters;
        if (x264_param_default_preset(&parameters, "ultrafast", "zerolatency") < 0)
            return;
        parameters.i_log_level = X264_LOG_ERROR;
        parameters.i_threads = threads;
        parameters.b_sliced_threads = 1;
        parameters.i_width = size.width();
        parameters.i_height = size.height();
        parameters.i_csp = X264_CSP_NV12;
        parameters.vui.b_fullrange = 0;
        parameters.vui.i_colorprim = 6;
        parameters.vui.i_transfer = 6;
        parameters.vui.i_colmatrix = 6;
        parameters.i_bframe = 0;
        parameters.rc.i_lookahead = 0;
        parameters.i_sync_lookahead = 0;
        parameters.i_keyint_max = FrameRate * 10;
        parameters.i_scenecut_threshold = 0;
        parameters.b_repeat_headers = 1;
        parameters.b_annexb = 1;
        parameters.b_aud = 0;
        parameters.b_vfr_input = 0;
        parameters.i_fps_num = FrameRate;
        parameters.i_fps_den = 1;
        parameters.rc.i_rc_method = X264_RC_CRF;
        parameters.rc.f_rf_constant = 23.f;
        parameters.rc.i_vbv_max_bitrate = bandwidth;
        parameters.rc.i_vbv_buffer_size = bandwidth / 2;
        m_encoder = x264_encoder_open(&parameters);
    }
    ~directX264()
    {
        if (m_encoder)
            x264_encoder_close(m_encoder);
    }
    directX264(const directX264 &) = delete;
    directX264 &operator=(const directX264 &) = delete;

    bool isOpen() const { return m_encoder != nullptr; }

    //! One picture in, its access unit out; false when libx264 fails or holds it back.
    bool encode(const nv12Picture &nv12, QByteArray *accessUnit)
    {
        x264_picture_t picture;
        x264_picture_init(&picture);
        picture.img.i_csp = X264_CSP_NV12;
        picture.img.i_plane = 2;
        picture.img.plane[0] = const_cast<uint8_t *>(nv12.y.data());
        picture.img.plane[1] = const_cast<uint8_t *>(nv12.uv.data());
        picture.img.i_stride[0] = picture.img.i_stride[1] = m_size.width();
        x264_nal_t *units = nullptr;
        int unitCount = 0;
        x264_picture_t encoded;
        const int bytes = x264_encoder_encode(m_encoder, &units, &unitCount, &picture, &encoded);
        if (bytes <= 0 || unitCount == 0)
            return false;
        *accessUnit = QByteArray(reinterpret_cast<const char *>(units[0].p_payload), bytes);
        return true;
    }

private:
    QSize m_size;
    x264_t *m_encoder = nullptr;
};

// The option list libx264 writes into a stream's first access unit, as text; empty when none.
QByteArray x264Options(const QByteArray &firstAccessUnit)
{
    const int start = firstAccessUnit.indexOf("options: ");
    if (start < 0)
        return QByteArray();
    int end = start;
    while (end < firstAccessUnit.size() && uchar(firstAccessUnit.at(end)) >= 0x20)
        ++end;
    return firstAccessUnit.mid(start, end - start);
}

// A stream's size and picture: its bit rate, and the PSNR of libavcodec's
// decode against the input; bit rate 0 when a picture did not come out of the
// decoder as soon as its access unit went in.
struct streamQuality
{
    double kiloBitsPerSecond = 0;
    double psnr = 0;
};

streamQuality measureStream(const QList<QByteArray> &accessUnits,
                            const std::vector<nv12Picture> &inputs, const QSize &size)
{
    streamQuality quality;
    const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> codec(
        avcodec_alloc_context3(h264),
        [](AVCodecContext *context) { avcodec_free_context(&context); });
    std::unique_ptr<AVPacket, void (*)(AVPacket *)> packet(av_packet_alloc(),
                                                           [](AVPacket *p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame *)> frame(av_frame_alloc(),
                                                        [](AVFrame *f) { av_frame_free(&f); });
    if (!codec || !packet || !frame)
        return quality;
    codec->thread_count = 1;
    codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(codec.get(), h264, nullptr) != 0)
        return quality;

    double squaredError = 0;
    double samples = 0;
    qint64 bytes = 0;
    for (int i = 0; i < accessUnits.size(); ++i) {
        const QByteArray &unit = accessUnits.at(i);
        bytes += unit.size();
        av_packet_unref(packet.get());
        if (av_new_packet(packet.get(), unit.size()) != 0)
            return quality;
        std::copy(unit.begin(), unit.end(), packet->data);
        if (avcodec_send_packet(codec.get(), packet.get()) != 0
            || avcodec_receive_frame(codec.get(), frame.get()) != 0 || frame->width != size.width()
            || frame->height != size.height())
            return quality;
        const nv12Picture &input = inputs[std::size_t(i)];
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int error = int(frame->data[0][y * frame->linesize[0] + x])
                    - input.y[std::size_t(y) * size.width() + x];
                squaredError += error * error;
            }
        for (int y = 0; y < size.height() / 2; ++y)
            for (int x = 0; x < size.width() / 2; ++x)
                for (int plane = 1; plane <= 2; ++plane) {
                    const int error = int(frame->data[plane][y * frame->linesize[plane] + x])
                        - input.uv[std::size_t(y) * size.width() + 2 * x + plane - 1];
                    squaredError += error * error;
                }
        samples += size.width() * size.height() * 1.5;
        av_frame_unref(frame.get());
    }
    const double meanSquaredError = std::max(squaredError / samples, 1e-10);
    quality.psnr = 10. * std::log10(255. * 255. / meanSquaredError);
    quality.kiloBitsPerSecond = bytes * 8. / 1000. / (double(accessUnits.size()) / FrameRate);
    return quality;
}

void BM_H264Encode(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const int bandwidth = int(state.range(2)); // kbit/s
    const std::vector<nv12Picture> pictures = scrollingPictures(size);
    const int threads = huxX264PictureEncoder::slicesFor(size);

    // the stream against the one-slice stream of the same pictures
    huxX264PictureEncoder ours;
    directX264 oneSlice(size, bandwidth, 1);
    if (!ours.open(size, FrameRate, bandwidth) || !oneSlice.isOpen()) {
        state.SkipWithError("libx264 does not open");
        return;
    }
    QList<QByteArray> oursStream, oneSliceStream;
    double oneSliceSeconds = 0;
    for (const nv12Picture &picture : pictures) {
        QByteArray unit;
        const auto start = Clock::now();
        if (!oneSlice.encode(picture, &unit)) {
            state.SkipWithError("libx264 failed in one thread");
            return;
        }
        oneSliceSeconds += secondsBetween(start, Clock::now());
        oneSliceStream << unit;
        if (!ours.encode(picture.y.data(), picture.uv.data(), size.width())) {
            state.SkipWithError("our encoder failed");
            return;
        }
        oursStream << ours.accessUnit();
    }
    const streamQuality oursQuality = measureStream(oursStream, pictures, size);
    const streamQuality oneSliceQuality = measureStream(oneSliceStream, pictures, size);
    if (oursQuality.kiloBitsPerSecond == 0 || oneSliceQuality.kiloBitsPerSecond == 0) {
        state.SkipWithError("libavcodec does not give a picture for every access unit at once");
        return;
    }

    // the timing, on fresh streams
    if (!ours.open(size, FrameRate, bandwidth)) {
        state.SkipWithError("libx264 does not open");
        return;
    }
    directX264 reference(size, bandwidth, threads);
    if (!reference.isOpen()) {
        state.SkipWithError("libx264 does not open");
        return;
    }
    double oursSeconds = 0, referenceSeconds = 0;
    std::size_t next = 0;
    bool oursFirst = false;
    QByteArray referenceUnit;
    QByteArray oursOptions, referenceOptions;
    for (auto _ : state) {
        const nv12Picture &picture = pictures[next];
        next = (next + 1) % pictures.size();
        double oursTime = 0;
        bool encoded = true;
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursTurn = (turn == 0) == oursFirst;
            const auto start = Clock::now();
            encoded = encoded
                && (oursTurn ? ours.encode(picture.y.data(), picture.uv.data(), size.width())
                             : reference.encode(picture, &referenceUnit));
            const double taken = secondsBetween(start, Clock::now());
            (oursTurn ? oursTime : referenceSeconds) += taken;
        }
        oursFirst = !oursFirst;
        if (!encoded) {
            state.SkipWithError("an encoder failed");
            return;
        }
        if (oursOptions.isEmpty()) {
            oursOptions = x264Options(ours.accessUnit());
            referenceOptions = x264Options(referenceUnit);
            if (oursOptions.isEmpty() || oursOptions != referenceOptions) {
                state.SkipWithError("our encoder's settings are not the reference's");
                return;
            }
        }
        oursSeconds += oursTime;
        state.SetIterationTime(oursTime);
    }
    const double iterations = double(state.iterations());
    state.counters[RatioCounter] = oursSeconds / referenceSeconds;
    state.counters[MillisecondsCounter] = oursSeconds * 1000. / iterations;
    state.counters[OneSliceMillisecondsCounter] = oneSliceSeconds * 1000. / double(pictures.size());
    state.counters[BitRateCounter] = oursQuality.kiloBitsPerSecond;
    state.counters[OneSliceBitRateCounter] = oneSliceQuality.kiloBitsPerSecond;
    state.counters[PsnrCounter] = oursQuality.psnr;
    state.counters[OneSlicePsnrCounter] = oneSliceQuality.psnr;
    state.counters[HeightCounter] = size.height();
    const int threadsAt = oursOptions.indexOf(" threads=");
    state.counters[SlicesCounter] =
        threadsAt < 0 ? 0 : oursOptions.mid(threadsAt + 9).split(' ').value(0).toInt();
}
BENCHMARK(BM_H264Encode)
    ->ArgNames({ "width", "height", "kbit" })
    ->Args({ 1280, 720, 20000 })
    ->Args({ 1920, 1080, 20000 })
    ->Args({ 1920, 1080, 5000 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

huxBenchRatioReporter::Summary h264EncodeSummary()
{
    return { { RatioCounter, MillisecondsCounter, OneSliceMillisecondsCounter, BitRateCounter,
               OneSliceBitRateCounter, PsnrCounter, OneSlicePsnrCounter, HeightCounter,
               SlicesCounter },
             [](const std::string &name, const std::vector<double> &figures) {
                 const double milliseconds = figures.at(1);
                 const bool fullHd = figures.at(7) >= 1080;
                 const double bitRateRatio = figures.at(3) / figures.at(4);
                 const double psnrChange = figures.at(5) - figures.at(6);
                 const bool met = figures.at(0) <= TimeRatioGoal
                     && (!fullHd || milliseconds <= FullHdMillisecondsGoal)
                     && std::abs(bitRateRatio - 1.) <= BitRateTolerance
                     && std::abs(psnrChange) <= PsnrTolerance;
                 return huxBenchRatioReporter::line(
                            "%s: ours takes %.2fx the time of libx264 called directly with the "
                            "same settings (goal: at most %.1fx), %.2f ms a picture%s; "
                            "%.0f kbit/s, %.3fx the one-slice stream's (goal: within %.0f %%), "
                            "PSNR %.2f dB, %+.2f dB from the one-slice stream's (goal: within "
                            "%.1f dB) [%.0f slices; one slice in one thread: %.2f ms a picture]",
                            name.c_str(), figures.at(0), TimeRatioGoal, milliseconds,
                            fullHd ? huxBenchRatioReporter::line(" (goal: at most %.0f ms)",
                                                                 FullHdMillisecondsGoal)
                                         .c_str()
                                   : "",
                            figures.at(3), bitRateRatio, BitRateTolerance * 100, figures.at(5),
                            psnrChange, PsnrTolerance, figures.at(8), figures.at(2))
                     + huxBenchRatioReporter::missedMark(met);
             } };
}
