#include "huxJpegBandDecoder.h"

#include "huxJpegRestartLayout.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <memory>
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
    // released by each helper once it has found no band left
    QSemaphore helpersDone;
    // last: destroyed first, it waits for its threads before what they use goes
    QThreadPool helpers;
};

huxJpegBandDecoder::huxJpegBandDecoder(int maximumBands)
    : d(new huxJpegBandDecoderPrivate)
{
    d->maximumBands = std::max(1, maximumBands > 0 ? maximumBands : QThread::idealThreadCount());
    d->helpers.setMaxThreadCount(std::max(1, d->maximumBands - 1));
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
    const int helpers = int(d->plan.size()) - 1;
    for (int i = 0; i < helpers; ++i) {
        d->helpers.start([this, &layout, pixels, pitch] {
            d->decodeBands(layout, pixels, pitch);
            d->helpersDone.release();
        });
    }
    d->decodeBands(layout, pixels, pitch);
    // Every band is taken: what is left to wait for is helpers decoding a
    // band each, or finding none left; work that ends.
    d->helpersDone.acquire(helpers);
    return !d->failed;
}
