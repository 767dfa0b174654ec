#include "huxJpegBandDecoder.h"

#include "huxJpegRestartLayout.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

// the bytes of Format_RGB32: 0xFFRRGGBB in the machine's byte order
constexpr J_COLOR_SPACE Rgb32ColourSpace =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
// rows handed to libjpeg per call
constexpr int RowsPerRead = 16;

// One band: the rows [firstRow, endRow) of the picture, decoded from the
// segments [firstSegment, endSegment) of which the rows before firstRow are
// not kept.
struct bandPlan
{
    int firstSegment;
    int endSegment;
    int firstRow;
    int endRow;
};

// libjpeg's error handling for one band: errors leave through longjmp,
// warnings are counted.
struct bandErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int warnings = 0;
};

void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<bandErrors *>(info->err)->jump, 1);
}

void countWarnings(j_common_ptr info, int level)
{
    if (level < 0)
        ++reinterpret_cast<bandErrors *>(info->err)->warnings;
}

// A libjpeg decompressor kept from frame to frame, and its band's file.
class bandDecompressor
{
public:
    bandDecompressor()
    {
        m_info.err = jpeg_std_error(&m_errors.manager);
        m_errors.manager.error_exit = leaveOnError;
        m_errors.manager.emit_message = countWarnings;
        // creating allocates only, which never fails in a way we could use
        jpeg_create_decompress(&m_info);
    }
    ~bandDecompressor() { jpeg_destroy_decompress(&m_info); }
    bandDecompressor(const bandDecompressor &) = delete;
    bandDecompressor &operator=(const bandDecompressor &) = delete;

    // the band's rows into the picture's pixels, pitch bytes a row
    bool decode(const huxJpegRestartLayout &layout, const bandPlan &band, uchar *pixels, int pitch)
    {
        layout.writeFragment(band.firstSegment, band.endSegment, &m_file);
        const int fileTop = layout.firstRow(band.firstSegment);
        const bool decoded = decodeRows(band.firstRow - fileTop, band.endRow - fileTop,
                                        pixels + qsizetype(band.firstRow) * pitch, pitch);
        return decoded && m_errors.warnings == 0;
    }

private:
    // Rows [first, end) of the band's file into rows, pitch bytes apart.
    // Nothing here may need destroying: an error leaves through longjmp.
    bool decodeRows(int first, int end, uchar *rows, int pitch)
    {
        m_errors.warnings = 0;
        if (setjmp(m_errors.jump)) {
            jpeg_abort_decompress(&m_info);
            return false;
        }
        jpeg_mem_src(&m_info, m_file.data(), static_cast<unsigned long>(m_file.size()));
        jpeg_read_header(&m_info, TRUE);
        // the settings of TurboJPEG's decoding, whose pixels these must be
        m_info.out_color_space = Rgb32ColourSpace;
        m_info.dct_method = JDCT_ISLOW;
        m_info.do_fancy_upsampling = TRUE;
        jpeg_start_decompress(&m_info);
        if (first > 0)
            jpeg_skip_scanlines(&m_info, JDIMENSION(first));
        JSAMPROW pointers[RowsPerRead];
        while (int(m_info.output_scanline) < end) {
            const int row = int(m_info.output_scanline);
            const int count = std::min(RowsPerRead, end - row);
            for (int i = 0; i < count; ++i)
                pointers[i] = rows + qsizetype(row - first + i) * pitch;
            if (jpeg_read_scanlines(&m_info, pointers, JDIMENSION(count)) == 0)
                break; // the data ended: libjpeg has warned
        }
        // the rows after the band, decoded for its last rows' colours, stay unread
        jpeg_abort_decompress(&m_info);
        return true;
    }

    jpeg_decompress_struct m_info;
    bandErrors m_errors;
    std::vector<unsigned char> m_file;
};

// The bands of a layout for at most maximumBands cores; empty when decoding
// them side by side would not pay.
std::vector<bandPlan> planBands(const huxJpegRestartLayout &layout, int maximumBands)
{
    const int segments = layout.segmentCount();
    const int bands = std::min(maximumBands, segments);
    if (!layout.hasBands() || bands < 2)
        return {};
    const int height = layout.size().height();
    const bool neighbours = layout.edgesNeedNeighbours();
    std::vector<bandPlan> plan;
    int mostRows = 0;
    for (int b = 0; b < bands; ++b) {
        const int first = b * segments / bands;
        const int end = (b + 1) * segments / bands;
        bandPlan band { first, end, layout.firstRow(first), layout.firstRow(end) };
        if (neighbours) {
            band.firstSegment = std::max(0, first - 1);
            band.endSegment = std::min(segments, end + 1);
        }
        mostRows = std::max(mostRows,
                            layout.firstRow(band.endSegment) - layout.firstRow(band.firstSegment));
        plan.push_back(band);
    }
    if (2 * mostRows > height)
        return {};
    return plan;
}

// Threads kept from frame to frame that run a frame's work beside the
// calling thread. The hand-over goes through a mutex and condition variables:
// the work and the rows it writes are the helpers' from their start to their
// finish, and the caller's again once the last has finished.
class helperThreads
{
public:
    explicit helperThreads(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { serve(); });
    }
    ~helperThreads()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    helperThreads(const helperThreads &) = delete;
    helperThreads &operator=(const helperThreads &) = delete;

    int count() const { return int(m_threads.size()); }

    // Runs work on `helpers` threads and on the calling thread; returns once
    // every one of them has finished it.
    void run(int helpers, const std::function<void()> &work)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            m_wanted = std::min(helpers, count());
            m_started = m_finished = 0;
            ++m_generation;
        }
        m_wake.notify_all();
        work();
        // what is left is helpers finishing work that ends: pixel work, no waiting
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished == m_wanted; });
        m_work = nullptr;
    }

private:
    void serve()
    {
        std::uint64_t served = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] {
                return m_stopping || (m_generation != served && m_started < m_wanted);
            });
            if (m_stopping)
                return;
            served = m_generation;
            ++m_started;
            const std::function<void()> &work = *m_work;
            lock.unlock();
            work();
            lock.lock();
            if (++m_finished == m_wanted)
                m_done.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void()> *m_work = nullptr;
    std::uint64_t m_generation = 0;
    int m_wanted = 0;
    int m_started = 0;
    int m_finished = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads; // last: started once the rest is set up
};

} // namespace

class huxJpegBandDecoderPrivate
{
public:
    // Decodes the bands not taken yet; the caller and every helper run it.
    void decodeBands(const huxJpegRestartLayout &layout, uchar *pixels, int pitch)
    {
        for (int b = nextBand++; b < int(plan.size()); b = nextBand++) {
            const std::size_t band = std::size_t(b);
            if (!decompressors[band]->decode(layout, plan[band], pixels, pitch))
                failed = true;
        }
    }

    int maximumBands = 1;
    std::vector<std::unique_ptr<bandDecompressor>> decompressors;
    std::vector<bandPlan> plan;
    std::atomic<int> nextBand { 0 };
    std::atomic<bool> failed { false };
    // started with the first file cut into bands; last: destroyed first
    std::unique_ptr<helperThreads> helpers;
};

huxJpegBandDecoder::huxJpegBandDecoder(int maximumBands)
    : d(new huxJpegBandDecoderPrivate)
{
    d->maximumBands = std::max(1, maximumBands > 0 ? maximumBands : QThread::idealThreadCount());
}

huxJpegBandDecoder::~huxJpegBandDecoder() = default;

int huxJpegBandDecoder::maximumBands() const
{
    return d->maximumBands;
}

bool huxJpegBandDecoder::decode(const huxJpegRestartLayout &layout, QImage *picture)
{
    if (picture->size() != layout.size() || picture->format() != QImage::Format_RGB32)
        return false;
    d->plan = planBands(layout, maximumBands());
    if (d->plan.empty())
        return false;
    while (d->decompressors.size() < d->plan.size())
        d->decompressors.push_back(std::make_unique<bandDecompressor>());

    d->nextBand = 0;
    d->failed = false;
    // the rows go to the threads band by band: none is written twice
    uchar *pixels = picture->bits(); // detached here, before any thread writes
    const int pitch = int(picture->bytesPerLine());
    if (!d->helpers)
        d->helpers = std::make_unique<helperThreads>(d->maximumBands - 1);
    d->helpers->run(int(d->plan.size()) - 1,
                    [this, &layout, pixels, pitch] { d->decodeBands(layout, pixels, pitch); });
    return !d->failed;
}
