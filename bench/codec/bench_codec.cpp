// The JPEG image codec and the NV12 conversion, each measured against a
// reference on the same input in the same iterations, so that the ratio holds
// on a noisy machine:
//
// - JPEG encode: qtImageVideoEncoder::update() (the grabbed picture's
//   read-back and compression) against the same read-back
//   (readGrabbedPicture()) and TurboJPEG's tjCompress2() at the writer's
//   default quality, 75, with the same 4:2:0 chroma subsampling. As in the
//   server, the texture is grabbed before every frame, on both sides and
//   outside the timed part, so each side reads the grabbed picture back
//   itself. Needs an OpenGL context: run under xvfb-run -a; without a display
//   the encode benchmarks are skipped.
// - JPEG compression: huxBandedJpegCompressor, the encoder's compression
//   step (bands on the cores, joined with restart markers), against
//   tjCompress2() on the whole frame in the calling thread, on the same R, G,
//   B, A bytes, with a window-like frame and with noise over the whole frame;
//   both files must give the same pixels. Goal: at most 0.35x the time.
// - H.264 encode: the test encoder's libx264 stream against libx264 called
//   directly, and against the stream of one slice (h264EncodeBenchmark.cpp).
// - JPEG decode: qtImageVideoDecoder::update() against tjDecompress2() into
//   32-bit BGRX pixels, on the same JPEG file, the two taking turns at going
//   first; both must give the same pixels.
// - JPEG decode in bands: a file as a banded encoder writes it (restart
//   markers every row of MCUs, or one per eighth of the picture, libjpeg's
//   4:2:0 at quality 75), of the window-like frame and of noise, decoded by
//   qtImageVideoDecoder::update() on several cores against libavcodec's
//   MJPEG decoder with 8 threads as "ffmpeg -threads 8" opens it (its IDCT
//   is not libjpeg's, so its pixels are not compared); our pixels must be
//   tjDecompress2()'s of the whole file, whose time on one core is printed
//   beside. Goal: at most 1.2 times libavcodec's time.
// - NV12: huxAbstractVideoEncoder::imageToYuv420() against libswscale's
//   RGB32-to-NV12 conversion, and libyuv's ARGBToNV12() in the same
//   iterations, the three taking turns at going first. libyuv rounds its
//   fixed-point sums and averages each block where ours truncates single
//   precision sums scaled by 0.25, so its bytes are not ours: the share that
//   differs is printed beside its ratio.

#include "h264EncodeBenchmark.h"
#include "huxAbstractVideoEncoder.h"
#include "huxBandedJpegCompressor.h"
#include "huxBenchAlternatingComparison.h"
#include "huxBenchOffscreenGl.h"
#include "huxBenchRatioReporter.h"
#include "qtImageVideoDecoder.h"
#include "qtImageVideoEncoder.h"

#include <QApplication>
#include <QImage>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <libyuv/convert_from_argb.h>
#include <turbojpeg.h>

extern "C" {
#include <jpeglib.h>
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *RatioCounter = "ratio_to_reference";
constexpr const char *LibyuvRatioCounter = "ratio_to_libyuv";
constexpr const char *LibyuvDifferingCounter = "libyuv_bytes_differing";
constexpr const char *BandsCounter = "bands";
constexpr const char *ThreadsCounter = "threads";
// the banded compression's time against TurboJPEG's on the whole frame on one core
constexpr double BandedCompressionGoal = 0.35;
constexpr const char *LibavcodecRatioCounter = "ratio_to_libavcodec";
// as "ffmpeg -threads 8"
constexpr int ReferenceThreads = 8;
// the quality Qt's JPEG writer uses when asked for its default (-1)
constexpr int DefaultJpegQuality = 75;

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// A frame like a served window: gradients, flat panels, and a photo-like noisy area.
QImage makeFrame(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 96);
    }
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 16), QColor(40, 44, 52));
    painter.fillRect(
        QRect(size.width() / 10, size.height() / 8, size.width() / 3, size.height() / 2),
        QColor(240, 240, 240));
    painter.setPen(Qt::black);
    for (int y = size.height() / 8 + 10; y < size.height() * 5 / 8; y += 14)
        painter.drawLine(size.width() / 10 + 8, y, size.width() * 2 / 5, y);
    painter.end();
    QRandomGenerator random(size.width());
    const QRect photo(size.width() / 2, size.height() / 4, size.width() / 3, size.height() / 2);
    for (int y = photo.top(); y <= photo.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = photo.left(); x <= photo.right(); ++x) {
            const int grain = int(random.bounded(48));
            line[x] = qRgb(120 + grain, 80 + (x + y) % 64 + grain / 2, 60 + grain);
        }
    }
    return image;
}

// The worst case for a JPEG compressor: grain over the whole frame, no flat block anywhere.
QImage makeNoiseFrame(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(size.height());
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 grain = random.generate();
            line[x] = qRgb(int(grain & 0xFF), int(grain >> 8 & 0xFF), int(grain >> 16 & 0xFF));
        }
    }
    return image;
}

struct tjHandle
{
    explicit tjHandle(tjhandle handle)
        : handle(handle)
    { }
    ~tjHandle() { tjDestroy(handle); }
    tjhandle handle;
};

// The OpenGL context of the encode benchmarks, when the platform has one.
huxBenchOffscreenGl *gl = nullptr;

// TurboJPEG's name for the layout of a grabbed picture's pixels.
int turboJpegPixelFormat(const QImage &picture)
{
    if (picture.format() == QImage::Format_RGBA8888)
        return TJPF_RGBX;
    // ARGB32 words
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
}

void BM_JpegEncode(benchmark::State &state)
{
    if (!gl || !gl->isReady()) {
        state.SkipWithError("no OpenGL context (run under xvfb-run -a)");
        return;
    }
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QImage frame = makeFrame(size);
    QOpenGLFunctions *functions = gl->context().functions();

    GLuint texture = 0;
    const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
    functions->glGenTextures(1, &texture);
    functions->glBindTexture(GL_TEXTURE_2D, texture);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA,
                            GL_UNSIGNED_BYTE, rgba.constBits());
    functions->glBindTexture(GL_TEXTURE_2D, 0);

    qtImageVideoEncoder encoder;
    encoder.initialize(size, 25, 5000);
    encoder.setInput(size, texture);
    if (!encoder.grabInput() || encoder.update() != 0) {
        state.SkipWithError("our encoder failed");
        return;
    }

    const tjHandle compressor(tjInitCompress());
    std::vector<unsigned char> jpeg(tjBufSize(size.width(), size.height(), TJSAMP_420));

    double oursSeconds = 0;
    double referenceSeconds = 0;
    std::size_t oursBytes = 0;
    std::size_t referenceBytes = 0;
    for (auto _ : state) {
        if (!encoder.grabInput()) {
            state.SkipWithError("our grab failed");
            return;
        }
        const auto referenceStart = Clock::now();
        const QImage picture = encoder.readGrabbedPicture();
        unsigned char *output = jpeg.data();
        unsigned long outputSize = jpeg.size();
        if (tjCompress2(compressor.handle, picture.constBits(), size.width(),
                        int(picture.bytesPerLine()), size.height(), turboJpegPixelFormat(picture),
                        &output, &outputSize, TJSAMP_420, DefaultJpegQuality, TJFLAG_NOREALLOC)
            != 0) {
            state.SkipWithError(tjGetErrorStr2(compressor.handle));
            return;
        }
        const auto referenceEnd = Clock::now();
        if (!encoder.grabInput()) {
            state.SkipWithError("our grab failed");
            return;
        }
        const auto oursStart = Clock::now();
        if (encoder.update() != 0) {
            state.SkipWithError("our encoder failed");
            return;
        }
        const auto oursEnd = Clock::now();

        referenceSeconds += secondsBetween(referenceStart, referenceEnd);
        oursSeconds += secondsBetween(oursStart, oursEnd);
        state.SetIterationTime(secondsBetween(oursStart, oursEnd));
        referenceBytes = outputSize;
        oursBytes = std::size_t(encoder.encodedOutput().size());
    }
    functions->glDeleteTextures(1, &texture);
    state.counters[RatioCounter] = oursSeconds / referenceSeconds;
    state.counters["our_bytes"] = double(oursBytes);
    state.counters["reference_bytes"] = double(referenceBytes);
}
BENCHMARK(BM_JpegEncode)
    ->Args({ 1280, 720 })
    ->Args({ 1920, 1080 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The compression alone, without the read-back: huxBandedJpegCompressor (the
// encoder's compression step, bands on the cores) against tjCompress2() on
// the whole frame in the calling thread, on the same R, G, B, A bytes the
// grab reads back (Mesa's layout of the host's texture), in the same
// iterations, taking turns at going first. The
// reference uses the accurate integer transform that Qt's writer and the
// banded compressor use, so both make the same picture: both files are
// decoded before the timing and must give the same pixels.
void BM_JpegCompress(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const bool noisy = state.range(2) != 0;
    const QImage frame =
        (noisy ? makeNoiseFrame(size) : makeFrame(size)).convertToFormat(QImage::Format_RGBA8888);

    const tjHandle compressor(tjInitCompress());
    std::vector<unsigned char> jpeg(tjBufSize(size.width(), size.height(), TJSAMP_420));
    unsigned long referenceBytes = 0;
    const auto reference = [&] {
        unsigned char *output = jpeg.data();
        referenceBytes = jpeg.size();
        return tjCompress2(compressor.handle, frame.constBits(), size.width(),
                           int(frame.bytesPerLine()), size.height(), TJPF_RGBX, &output,
                           &referenceBytes, TJSAMP_420, DefaultJpegQuality,
                           TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT)
            == 0;
    };
    huxBandedJpegCompressor banded(DefaultJpegQuality);
    QByteArray ours;
    const auto compressOurs = [&] {
        return banded.compress(frame, &ours);
    };

    // the same picture from both files
    const tjHandle decompressor(tjInitDecompress());
    const auto decoded = [&](const unsigned char *file, std::size_t bytes) {
        std::vector<unsigned char> pixels(std::size_t(size.width()) * size.height() * 3);
        if (tjDecompress2(decompressor.handle, file, static_cast<unsigned long>(bytes),
                          pixels.data(), size.width(), 0, size.height(), TJPF_RGB, 0)
            != 0)
            pixels.clear();
        return pixels;
    };
    if (!reference() || !compressOurs()) {
        state.SkipWithError("a compression failed");
        return;
    }
    const std::vector<unsigned char> referencePixels = decoded(jpeg.data(), referenceBytes);
    if (referencePixels.empty()
        || decoded(reinterpret_cast<const unsigned char *>(ours.constData()),
                   std::size_t(ours.size()))
            != referencePixels) {
        state.SkipWithError("our file does not give TurboJPEG's picture");
        return;
    }

    huxBenchCompareAlternately(state, RatioCounter, compressOurs, [&] {
        if (!reference())
            state.SkipWithError(tjGetErrorStr2(compressor.handle));
    });
    state.counters["our_bytes"] = double(ours.size());
    state.counters["reference_bytes"] = double(referenceBytes);
    state.counters[BandsCounter] = banded.lastBandCount();
    state.counters[ThreadsCounter] = banded.lastThreadCount();
}
BENCHMARK(BM_JpegCompress)
    ->ArgNames({ "width", "height", "noise" })
    ->Args({ 1280, 720, 0 })
    ->Args({ 1920, 1080, 0 })
    ->Args({ 1280, 720, 1 })
    ->Args({ 1920, 1080, 1 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_JpegDecode(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QImage frame = makeFrame(size);

    // one JPEG file for both, written by TurboJPEG at the default quality
    const tjHandle compressor(tjInitCompress());
    unsigned char *compressed = nullptr;
    unsigned long compressedSize = 0;
    if (tjCompress2(compressor.handle, frame.constBits(), size.width(), int(frame.bytesPerLine()),
                    size.height(), TJPF_BGRX, &compressed, &compressedSize, TJSAMP_420,
                    DefaultJpegQuality, 0)
        != 0) {
        state.SkipWithError(tjGetErrorStr2(compressor.handle));
        return;
    }
    const QByteArray jpeg(reinterpret_cast<const char *>(compressed), int(compressedSize));
    tjFree(compressed);

    const tjHandle decompressor(tjInitDecompress());
    std::vector<unsigned char> pixels(std::size_t(size.width()) * size.height() * 4);
    std::vector<unsigned char> oursPixels(pixels.size());
    qtImageVideoDecoder decoder;
    decoder.initialize(size);

    const auto reference = [&] {
        return tjDecompress2(decompressor.handle,
                             reinterpret_cast<const unsigned char *>(jpeg.constData()),
                             static_cast<unsigned long>(jpeg.size()), pixels.data(), size.width(),
                             0, size.height(), TJPF_BGRX, 0)
            == 0;
    };
    const auto ours = [&] {
        decoder.setInput(jpeg, 0);
        return decoder.update() == 0;
    };
    // both give the same pixels (B, G, R, 0xFF), or the ratio compares different work
    if (!reference() || !ours() || !decoder.copyOutputBGRA(oursPixels.data())
        || oursPixels != pixels) {
        state.SkipWithError("our decoder does not give TurboJPEG's pixels");
        return;
    }
    huxBenchCompareAlternately(state, RatioCounter, ours, [&] {
        if (!reference())
            state.SkipWithError(tjGetErrorStr2(decompressor.handle));
    });
}
BENCHMARK(BM_JpegDecode)
    ->Args({ 1280, 720 })
    ->Args({ 1920, 1080 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A JPEG file of a BGRX picture as libjpeg writes it at quality 75 (4:2:0),
// with a restart marker every restartRows rows of MCUs.
QByteArray compressWithRestarts(const QImage &frame, int restartRows)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(frame.width());
    info.image_height = JDIMENSION(frame.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, DefaultJpegQuality, TRUE);
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(frame.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char *>(bytes), int(size));
    std::free(bytes);
    return jpeg;
}

// libavcodec's MJPEG decoder with the threads ffmpeg's -threads gives it.
class libavcodecJpegDecoder
{
public:
    explicit libavcodecJpegDecoder(int threads)
    {
        const AVCodec *mjpeg = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        m_codec = mjpeg ? avcodec_alloc_context3(mjpeg) : nullptr;
        m_packet = av_packet_alloc();
        m_picture = av_frame_alloc();
        if (m_codec)
            m_codec->thread_count = threads;
        m_open = m_codec && m_packet && m_picture && avcodec_open2(m_codec, mjpeg, nullptr) == 0;
    }
    ~libavcodecJpegDecoder()
    {
        av_frame_free(&m_picture);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
    }
    libavcodecJpegDecoder(const libavcodecJpegDecoder &) = delete;
    libavcodecJpegDecoder &operator=(const libavcodecJpegDecoder &) = delete;

    bool decode(const QByteArray &jpeg)
    {
        if (!m_open || av_new_packet(m_packet, jpeg.size()) < 0)
            return false;
        std::copy(jpeg.begin(), jpeg.end(), m_packet->data);
        const bool sent = avcodec_send_packet(m_codec, m_packet) == 0;
        av_packet_unref(m_packet);
        if (!sent || avcodec_receive_frame(m_codec, m_picture) != 0)
            return false;
        av_frame_unref(m_picture);
        return true;
    }

private:
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_picture = nullptr;
    bool m_open = false;
};

// args: width, height, rows of MCUs between restart markers (0: an eighth
// of the picture's), noise (0 or 1)
void BM_JpegDecodeBands(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const int mcuRows = (size.height() + 15) / 16;
    const int restartRows = state.range(2) > 0 ? int(state.range(2)) : (mcuRows + 7) / 8;
    QImage frame = makeFrame(size);
    if (state.range(3) != 0) {
        QRandomGenerator random(uint(size.width()));
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    const QByteArray jpeg = compressWithRestarts(frame, restartRows);

    // our pixels are TurboJPEG's of the whole file
    const tjHandle decompressor(tjInitDecompress());
    std::vector<unsigned char> whole(std::size_t(size.width()) * size.height() * 4);
    const auto turboJpeg = [&] {
        return tjDecompress2(decompressor.handle,
                             reinterpret_cast<const unsigned char *>(jpeg.constData()),
                             static_cast<unsigned long>(jpeg.size()), whole.data(), size.width(), 0,
                             size.height(), TJPF_BGRX, 0)
            == 0;
    };
    qtImageVideoDecoder decoder;
    decoder.initialize(size);
    const auto ours = [&] {
        decoder.setInput(jpeg, 0);
        return decoder.update() == 0;
    };
    std::vector<unsigned char> oursPixels(whole.size());
    if (!turboJpeg() || !ours() || !decoder.copyOutputBGRA(oursPixels.data())
        || oursPixels != whole) {
        state.SkipWithError("our decoder does not give TurboJPEG's pixels");
        return;
    }
    libavcodecJpegDecoder reference(ReferenceThreads);
    if (!reference.decode(jpeg)) {
        state.SkipWithError("libavcodec does not decode the file");
        return;
    }

    // 0 ours, 1 libavcodec with 8 threads, 2 TurboJPEG on one core, each taking its turn at going
    // first
    const std::function<bool()> decoders[3] = { ours, [&] { return reference.decode(jpeg); },
                                                turboJpeg };
    double seconds[3] = {};
    int first = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            const int side = (first + turn) % 3;
            const auto start = Clock::now();
            if (!decoders[side]()) {
                state.SkipWithError("a decoder failed");
                return;
            }
            const double taken = secondsBetween(start, Clock::now());
            seconds[side] += taken;
            if (side == 0)
                state.SetIterationTime(taken);
        }
        first = (first + 1) % 3;
    }
    const double frames = double(state.iterations());
    state.counters[LibavcodecRatioCounter] = seconds[0] / seconds[1];
    state.counters["ms_ours"] = seconds[0] * 1000 / frames;
    state.counters["ms_libavcodec_8_threads"] = seconds[1] * 1000 / frames;
    state.counters["ms_turbojpeg_whole"] = seconds[2] * 1000 / frames;
    state.counters["kib_file"] = jpeg.size() / 1024.0;
}
BENCHMARK(BM_JpegDecodeBands)
    ->ArgNames({ "width", "height", "restart_rows", "noise" })
    ->Args({ 1280, 720, 1, 0 })
    ->Args({ 1280, 720, 0, 0 })
    ->Args({ 1280, 720, 1, 1 })
    ->Args({ 1920, 1080, 1, 0 })
    ->Args({ 1920, 1080, 0, 0 })
    ->Args({ 1920, 1080, 1, 1 })
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Nv12Conversion(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QImage frame = makeFrame(size);
    const int pitch = size.width();
    const std::size_t ySize = std::size_t(pitch) * size.height();
    const std::size_t uvSize = std::size_t(pitch) * ((size.height() + 1) / 2);
    // one pair of planes per converter, so none finds another's output in its cache lines
    std::vector<unsigned char> planes[3][2];
    for (auto &pair : planes) {
        pair[0].resize(ySize);
        pair[1].resize(uvSize);
    }

    std::unique_ptr<SwsContext, void (*)(SwsContext *)> scaler(
        sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(), size.height(),
                       AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr),
        sws_freeContext);
    if (!scaler) {
        state.SkipWithError("libswscale cannot convert RGB32 to NV12");
        return;
    }
    const uint8_t *const sourcePlanes[] = { frame.constBits() };
    const int sourceStrides[] = { int(frame.bytesPerLine()) };
    uint8_t *const swscalePlanes[] = { planes[1][0].data(), planes[1][1].data() };
    const int targetStrides[] = { pitch, pitch };

    // 0 ours, 1 libswscale, 2 libyuv; each takes its turn at going first
    const std::function<bool()> converters[3] = {
        [&] {
            return huxAbstractVideoEncoder::imageToYuv420(frame, planes[0][0].data(),
                                                          planes[0][1].data(), unsigned(pitch));
        },
        [&] {
            return sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, size.height(),
                             swscalePlanes, targetStrides)
                == size.height();
        },
        [&] {
            return libyuv::ARGBToNV12(frame.constBits(), int(frame.bytesPerLine()),
                                      planes[2][0].data(), pitch, planes[2][1].data(), pitch,
                                      size.width(), size.height())
                == 0;
        },
    };
    double seconds[3] = {};
    int first = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            const int converter = (first + turn) % 3;
            const auto start = Clock::now();
            if (!converters[converter]()) {
                state.SkipWithError("a conversion failed");
                return;
            }
            benchmark::ClobberMemory();
            const double taken = secondsBetween(start, Clock::now());
            seconds[converter] += taken;
            if (converter == 0)
                state.SetIterationTime(taken);
        }
        first = (first + 1) % 3;
    }
    state.counters[RatioCounter] = seconds[0] / seconds[1];
    state.counters[LibyuvRatioCounter] = seconds[0] / seconds[2];
    // libyuv rounds where ours truncates: the share of its bytes that differ from ours
    std::size_t differing = 0;
    for (int plane = 0; plane < 2; ++plane)
        for (std::size_t i = 0; i < planes[0][plane].size(); ++i)
            differing += planes[0][plane][i] != planes[2][plane][i];
    state.counters[LibyuvDifferingCounter] = double(differing) / double(ySize + uvSize);
}
BENCHMARK(BM_Nv12Conversion)
    ->Args({ 1280, 720 })
    ->Args({ 1920, 1080 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // without a display there is no OpenGL: the encode benchmarks are skipped
    huxBenchOffscreenGl::useOffscreenPlatformWithoutDisplay();
    // the H.264 benchmark paints its pictures with a widget
    QApplication application(argc, argv);

    huxBenchOffscreenGl environment;
    gl = &environment;

    huxBenchRatioReporter reporter({
        h264EncodeSummary(),
        { { RatioCounter, BandsCounter, ThreadsCounter },
          [](const std::string &name, const std::vector<double> &figures) {
              return huxBenchRatioReporter::timeRatioLine(
                         name, figures.at(0), "TurboJPEG on the whole frame on one core",
                         BandedCompressionGoal)
                  + huxBenchRatioReporter::line(" [%.0f bands, %.0f threads]", figures.at(1),
                                                figures.at(2));
          } },
        { { LibavcodecRatioCounter, "ms_ours", "ms_libavcodec_8_threads", "ms_turbojpeg_whole",
            "kib_file" },
          [](const std::string &name, const std::vector<double> &figures) {
              return huxBenchRatioReporter::line(
                         "%s: %.2f ms per frame (%.0f KiB), %.2fx the time of libavcodec with %d "
                         "threads (%.2f ms; goal: at most 1.2x; TurboJPEG on the whole file: "
                         "%.2f ms)",
                         name.c_str(), figures.at(1), figures.at(4), figures.at(0),
                         ReferenceThreads, figures.at(2), figures.at(3))
                  + huxBenchRatioReporter::missedMark(figures.at(0) <= 1.2);
          } },
        { { RatioCounter, LibyuvRatioCounter, LibyuvDifferingCounter },
          [](const std::string &name, const std::vector<double> &figures) {
              return huxBenchRatioReporter::timeRatioLine(name, figures.at(0), "libswscale", 1.0)
                  + huxBenchRatioReporter::line(
                         " [%.2fx the time of libyuv, whose bytes differ from ours in %.1f %%]",
                         figures.at(1), 100.0 * figures.at(2));
          } },
        { { RatioCounter },
          [](const std::string &name, const std::vector<double> &ratios) {
              const bool decode = name.find("Decode") != std::string::npos;
              return huxBenchRatioReporter::timeRatioLine(name, ratios.at(0), "TurboJPEG",
                                                          decode ? 1.1 : 1.3);
          } },
    });
    const int exitCode = reporter.run(argc, argv);
    gl = nullptr;
    return exitCode;
}
