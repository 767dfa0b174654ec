#include "huxBandedJpegCompressor.h"
#include "huxBandedJpegCompressor_p.h"

#include "huxJpegMarkers.h"
#include "telvoraCoreLogging.h"

#include <QThreadPool>

#include <algorithm>
#include <cstring>

#include <pthread.h>

using huxJpegBandCompression::McuSize;
using huxJpegBandCompression::pixelOrder;
using huxJpegMarkers::BaselineFrame;
using huxJpegMarkers::EndOfImage;
using huxJpegMarkers::FirstRestart;
using huxJpegMarkers::MarkerStart;
using huxJpegMarkers::RestartMarkers;
using huxJpegMarkers::StartOfImage;
using huxJpegMarkers::StartOfScan;

namespace {

// Bands per thread of the pool when the compressor chooses: a band of dense
// detail takes longer than one of flat panels, and threads that finish early
// take the bands left rather than wait for the slowest.
constexpr int BandsPerThread = 3;
// The pixels each thread that compresses a picture has at least, some half a
// millisecond of libjpeg's work. Each helper of the pool is woken from sleep
// for each picture: its wake-up, its going back to sleep, the calling
// thread's wait for its last band and its bands' own starts in libjpeg cost
// some 100 microseconds of processor time on a virtual machine of 8 cores,
// whether the machine is busy or not. A helper with less work costs more
// than it is worth; with this much the picture's latency still falls with
// each. 800 x 600 pictures are compressed in two threads, 1280 x 720 in
// four, 1920 x 1080 on all of 8 cores. The bands do not change with the
// threads: the threads there are take more bands each.
constexpr int MinimumThreadPixels = 192 * 1024;
// Each band sets libjpeg up and writes headers, some tens of microseconds:
// bands of fewer pixels would spend more on that than a thread saves.
constexpr int MinimumBandPixels = 64 * 1024;
// The largest width and height libjpeg writes and reads (JPEG_MAX_DIMENSION):
// each band is lower, but the joined file must be no taller.
constexpr int MaximumSide = 65500;
// A restart interval is a 16-bit count of MCUs.
constexpr int MaximumRestartInterval = 65535;
// The longest a compression may wait for the bands other threads took, far
// beyond any picture's compression (a few milliseconds) on a busy machine.
constexpr int BandWaitMilliseconds = 10000;

Q_GLOBAL_STATIC(QThreadPool, bandPool)

// What the pool's threads are called by the system (15 characters at most),
// so that a profiler or a benchmark tells their time from the rest.
constexpr char PoolThreadName[] = "huxJpegBands";

void namePoolThread()
{
    thread_local bool named = false;
    if (!named) {
        pthread_setname_np(pthread_self(), PoolThreadName);
        named = true;
    }
}

int mcuCount(int pixels)
{
    return (pixels + McuSize - 1) / McuSize;
}

// The threads that compress a picture of width x height, the calling thread
// among them: one per MinimumThreadPixels, as many as the pool has at most.
int threadsFor(int width, int height, int poolThreads)
{
    const qint64 pixels = qint64(width) * height;
    return int(qBound(qint64(1), pixels / MinimumThreadPixels, qint64(std::max(1, poolThreads))));
}

// How the picture's pixels are laid out for libjpeg; false for formats it does not read.
bool pixelOrderOf(QImage::Format format, pixelOrder *order)
{
    switch (format) {
    case QImage::Format_RGB888:
        *order = pixelOrder::Rgb;
        return true;
    case QImage::Format_BGR888:
        *order = pixelOrder::Bgr;
        return true;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB words
        *order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? pixelOrder::Bgrx : pixelOrder::Xrgb;
        return true;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        *order = pixelOrder::Rgbx;
        return true;
    default:
        return false;
    }
}

// Where a JPEG file of one scan, as libjpeg writes it, has its frame header
// (the SOF0 marker) and its entropy-coded data (from the end of the SOS
// segment to the EOI marker that ends the file).
struct scanLayout
{
    std::size_t frameHeader = 0; // 0: none (a file without its tables has one too)
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
};

bool readScanLayout(const unsigned char *file, std::size_t size, scanLayout *layout)
{
    if (size < 4 || file[0] != MarkerStart || file[1] != StartOfImage
        || file[size - 2] != MarkerStart || file[size - 1] != EndOfImage)
        return false;
    std::size_t at = 2;
    while (at + 4 <= size - 2 && file[at] == MarkerStart) {
        const unsigned char marker = file[at + 1];
        const std::size_t length = std::size_t(file[at + 2]) << 8 | file[at + 3];
        if (marker == BaselineFrame)
            layout->frameHeader = at;
        at += 2 + length;
        if (marker == StartOfScan) {
            layout->dataStart = at;
            layout->dataEnd = size - 2;
            return at <= size - 2;
        }
    }
    return false;
}

} // namespace

void huxJpegBandJob::compressBands()
{
    for (int band = nextBand.fetch_add(1); band < bandCount; band = nextBand.fetch_add(1)) {
        huxJpegBandCompression::band part = settings;
        const int top = band * bandRows;
        part.rows = rows.data() + top;
        part.height = std::min(bandRows, int(rows.size()) - top);
        // the first band's file gives the joined file its headers
        part.withTables = band == 0;
        fileSizes[std::size_t(band)] = huxJpegBandCompression::compress(
            part, buffers[std::size_t(band)].get(), bufferCapacity, &errors[std::size_t(band)]);
        finished.release();
    }
}

bool huxBandedJpegCompressorPrivate::prepare(const QImage &source)
{
    QImage picture = source;
    pixelOrder order = pixelOrder::Rgb;
    if (!pixelOrderOf(picture.format(), &order)) {
        picture = picture.convertToFormat(QImage::Format_RGB888);
        if (picture.isNull())
            return false;
    }
    const int width = picture.width();
    const int height = picture.height();
    const int mcusPerRow = mcuCount(width);
    const int mcuRows = mcuCount(height);

    QThreadPool *pool = huxBandedJpegCompressor::threadPool();
    const int poolThreads = pool ? pool->maxThreadCount() : 1;
    int bandMcuRows = 0;
    if (bandHeight > 0) {
        bandMcuRows = mcuCount(bandHeight);
    } else {
        // as many bands as all of the pool would take, however many threads
        // take them: a viewer decodes the bands of a file on its cores
        const int fewestRows = MinimumBandPixels / (mcusPerRow * McuSize * McuSize);
        bandMcuRows =
            std::max((mcuRows + poolThreads * BandsPerThread - 1) / (poolThreads * BandsPerThread),
                     std::max(1, fewestRows));
    }
    bandMcuRows = std::min({ bandMcuRows, mcuRows, MaximumRestartInterval / mcusPerRow });

    // a job that helpers of an abandoned compression still hold is left to them
    if (!job || job.use_count() > 1)
        job = std::make_shared<huxJpegBandJob>();
    huxJpegBandJob &next = *job;
    next.picture = picture;
    next.rows.resize(std::size_t(height));
    for (int y = 0; y < height; ++y)
        next.rows[std::size_t(y)] = picture.constScanLine(y);
    next.bandRows = bandMcuRows * McuSize;
    next.bandCount = (mcuRows + bandMcuRows - 1) / bandMcuRows;
    next.threads = std::min(threadsFor(width, height, poolThreads), next.bandCount);
    next.settings = huxJpegBandCompression::band();
    next.settings.width = width;
    next.settings.order = order;
    next.settings.quality = quality;
    next.settings.restartInterval =
        next.bandCount > 1 ? unsigned(mcusPerRow) * unsigned(bandMcuRows) : 0;

    const std::size_t capacity = huxJpegBandCompression::bufferBound(width, next.bandRows);
    if (capacity != next.bufferCapacity)
        next.buffers.clear();
    next.bufferCapacity = capacity;
    while (next.buffers.size() < std::size_t(next.bandCount))
        next.buffers.emplace_back(new unsigned char[capacity]);
    next.fileSizes.assign(std::size_t(next.bandCount), 0);
    next.errors.assign(std::size_t(next.bandCount), std::string());
    next.nextBand = 0;
    return true;
}

bool huxBandedJpegCompressorPrivate::join(QByteArray *jpeg) const
{
    const huxJpegBandJob &done = *job;
    std::vector<scanLayout> layouts(std::size_t(done.bandCount));
    std::size_t total = 0;
    for (std::size_t band = 0; band < layouts.size(); ++band) {
        const std::size_t size = done.fileSizes[band];
        if (size == 0) {
            qCWarning(lcTelvoraCore).noquote()
                << "JPEG compression failed:" << QString::fromStdString(done.errors[band]);
            return false;
        }
        if (!readScanLayout(done.buffers[band].get(), size, &layouts[band])
            || (band == 0 && layouts[band].frameHeader == 0)) {
            qCWarning(lcTelvoraCore) << "libjpeg wrote a band that is not a JPEG file of one scan";
            return false;
        }
        // the first band with its headers; the others' data after a restart marker
        total +=
            band == 0 ? layouts[band].dataEnd : 2 + layouts[band].dataEnd - layouts[band].dataStart;
    }
    total += 2; // EOI

    jpeg->resize(int(total));
    auto *out = reinterpret_cast<unsigned char *>(jpeg->data());
    std::memcpy(out, done.buffers[0].get(), layouts[0].dataEnd);
    // the frame header gives the first band's height: the picture's instead
    const std::size_t heightAt = layouts[0].frameHeader + 5;
    const int height = int(done.rows.size());
    out[heightAt] = static_cast<unsigned char>(height >> 8);
    out[heightAt + 1] = static_cast<unsigned char>(height & 0xFF);
    out += layouts[0].dataEnd;
    for (std::size_t band = 1; band < layouts.size(); ++band) {
        *out++ = MarkerStart;
        *out++ = static_cast<unsigned char>(FirstRestart + (band - 1) % RestartMarkers);
        const std::size_t length = layouts[band].dataEnd - layouts[band].dataStart;
        std::memcpy(out, done.buffers[band].get() + layouts[band].dataStart, length);
        out += length;
    }
    *out++ = MarkerStart;
    *out++ = EndOfImage;
    return true;
}

huxBandedJpegCompressor::huxBandedJpegCompressor(int quality)
    : d_ptr(new huxBandedJpegCompressorPrivate)
{
    Q_D(huxBandedJpegCompressor);
    d->quality = qBound(1, quality, 100);
}

huxBandedJpegCompressor::~huxBandedJpegCompressor() = default;

void huxBandedJpegCompressor::setBandHeight(int rows)
{
    Q_D(huxBandedJpegCompressor);
    d->bandHeight = std::max(0, rows);
}

int huxBandedJpegCompressor::bandHeight() const
{
    Q_D(const huxBandedJpegCompressor);
    return d->bandHeight;
}

bool huxBandedJpegCompressor::compress(const QImage &picture, QByteArray *jpeg)
{
    Q_D(huxBandedJpegCompressor);
    if (picture.isNull()) {
        qCWarning(lcTelvoraCore) << "No picture to compress";
        jpeg->clear();
        return false;
    }
    if (picture.width() > MaximumSide || picture.height() > MaximumSide) {
        qCWarning(lcTelvoraCore) << "Cannot compress a picture of" << picture.size()
                                 << "as JPEG: the sides are" << MaximumSide << "at most";
        jpeg->clear();
        return false;
    }
    if (!d->prepare(picture)) {
        qCWarning(lcTelvoraCore) << "Cannot compress a picture of format" << int(picture.format());
        jpeg->clear();
        return false;
    }
    const std::shared_ptr<huxJpegBandJob> job = d->job;
    QThreadPool *pool = threadPool();
    const int helpers = pool ? job->threads - 1 : 0;
    for (int helper = 0; helper < helpers; ++helper)
        pool->start([job] {
            namePoolThread();
            job->compressBands();
        });
    job->compressBands();
    if (!job->finished.tryAcquire(job->bandCount, BandWaitMilliseconds)) {
        qCWarning(lcTelvoraCore) << "JPEG bands not compressed within" << BandWaitMilliseconds
                                 << "ms";
        d->job.reset(); // its helpers still hold it
        jpeg->clear();
        return false;
    }
    // the caller's picture is its own again: its next grab may reuse the pixels
    job->picture = QImage();
    const bool joined = d->join(jpeg);
    if (!joined)
        jpeg->clear();
    d->lastBandCount = joined ? job->bandCount : 0;
    d->lastThreadCount = joined ? helpers + 1 : 0;
    return joined;
}

int huxBandedJpegCompressor::lastBandCount() const
{
    Q_D(const huxBandedJpegCompressor);
    return d->lastBandCount;
}

int huxBandedJpegCompressor::lastThreadCount() const
{
    Q_D(const huxBandedJpegCompressor);
    return d->lastThreadCount;
}

QThreadPool *huxBandedJpegCompressor::threadPool()
{
    return bandPool();
}
