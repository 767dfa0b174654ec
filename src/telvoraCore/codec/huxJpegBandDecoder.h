#pragma once

#include <QImage>
#include <QScopedPointer>

class huxJpegBandDecoderPrivate;
class huxJpegRestartLayout;

/*!
 * Decodes a JPEG file whose scan is cut into bands by restart markers
 * (huxJpegRestartLayout) on several cores, with libjpeg-turbo, each band
 * straight into its rows of the caller's picture: the same pixels as the
 * file decoded whole with TurboJPEG's defaults (accurate integer transform,
 * smooth chroma upsampling), which the tests hold it to.
 *
 * Each band is decoded from a JPEG file of its own restart segments. Where
 * chroma is upsampled vertically, a band's first and last rows take their
 * colours from the rows beyond it: its file then starts a segment early and
 * ends a segment late, and those rows are decoded but not kept. With a
 * restart marker every row of MCUs that costs two rows of MCUs per band;
 * with one per band, a band's decoding reads the band above it too. Bands
 * that would cost more than half the whole file's rows are not decoded side
 * by side: decode() declines.
 *
 * The calling thread decodes bands too, and waits for the bands the helper
 * threads (one fewer than the bands, started with the first file cut into
 * bands and kept) have begun. One caller at a time.
 */
class huxJpegBandDecoder
{
public:
    //! Cuts files into at most maximumBands bands; 0: the machine's cores.
    explicit huxJpegBandDecoder(int maximumBands = 0);
    ~huxJpegBandDecoder();
    huxJpegBandDecoder(const huxJpegBandDecoder &) = delete;
    huxJpegBandDecoder &operator=(const huxJpegBandDecoder &) = delete;

    /*!
     * Decodes the file of layout into *picture, which has the file's size and
     * Format_RGB32. False, with some rows written, when the file has no bands
     * worth decoding side by side, a band fails or libjpeg warns about its
     * data: the caller decodes the file whole.
     */
    bool decode(const huxJpegRestartLayout &layout, QImage *picture);

    //! The bands decode() cuts a file into, at most.
    int maximumBands() const;

private:
    QScopedPointer<huxJpegBandDecoderPrivate> d;
};
