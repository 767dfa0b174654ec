#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QScopedPointer>

class QImage;
class QThreadPool;
class huxBandedJpegCompressorPrivate;

/*!
 * Compresses pictures into baseline JPEG files on several cores.
 *
 * The picture is cut into horizontal bands of whole MCU rows (16 pixel rows:
 * the chroma is subsampled 2 x 2), each band is compressed on its own by
 * libjpeg with the settings of Qt's JPEG writer (standard Huffman tables,
 * the accurate integer transform, the quality's standard quantisation
 * tables, 4:2:0), and the bands' entropy-coded data are joined into one
 * file with a restart marker between two bands. The file's restart interval
 * is one band, so a decoder resets its DC predictions exactly where each
 * band's own compression started them. Every 8 x 8 block is sampled,
 * transformed, quantised and coded as in a compression of the whole picture
 * at once, so any JPEG decoder reads the picture that compression gives; the
 * file is larger by a restart marker and at most a byte of padding per band.
 *
 * The bands are compressed in one thread pool that all compressors share,
 * of a thread per core (threadPool()), and in the calling thread, which
 * takes bands too: a busy pool slows a compression down, but never stops it.
 * The number of bands grows with the picture; the threads do not beyond the
 * pool's, and each has a share of the picture worth waking it for: a small
 * picture is compressed by fewer threads than the pool has (by the calling
 * thread alone under some 400,000 pixels), a picture of 1920 x 1080 on all
 * of 8 cores. The threads do not change the file: those there are take more
 * bands each. The system knows the pool's threads as "huxJpegBands".
 *
 * A compressor serves one thread at a time.
 */
class TELVORACORE_TEST_EXPORT huxBandedJpegCompressor
{
public:
    //! quality from 1 to 100, as libjpeg takes it; 75 is what Qt's writer takes for its default
    explicit huxBandedJpegCompressor(int quality = 75);
    ~huxBandedJpegCompressor();

    /*!
     * Pixel rows per band, rounded up to whole MCU rows. 0, the default,
     * leaves the choice to the compressor: a few bands per thread of the
     * pool, none so small that its own start costs more than it saves. The
     * threads are chosen by the picture's pixels either way.
     */
    void setBandHeight(int rows);
    int bandHeight() const;

    /*!
     * Compresses picture into *jpeg. RGB888, BGR888 and the 32-bit RGB
     * formats are read as they stand (alpha is left out, as Qt's writer
     * leaves it out); other formats are converted to RGB888 first. False,
     * with a warning and *jpeg empty, for a null picture, a side over 65500
     * pixels (the most libjpeg writes) or when libjpeg fails.
     */
    bool compress(const QImage &picture, QByteArray *jpeg);

    //! The bands of the last successful compress(): 1 when the picture fitted into one.
    int lastBandCount() const;

    //! The threads of the last successful compress(), the calling thread among them.
    int lastThreadCount() const;

    //! The pool the bands are compressed in, shared by all compressors; null at exit.
    static QThreadPool *threadPool();

private:
    Q_DISABLE_COPY(huxBandedJpegCompressor)
    Q_DECLARE_PRIVATE(huxBandedJpegCompressor)
    QScopedPointer<huxBandedJpegCompressorPrivate> d_ptr;
};
