#pragma once

#include <QByteArray>
#include <QSize>

#include <cstddef>
#include <vector>

/*!
 * Where a JPEG file's scan can be cut: the restart markers of a baseline or
 * extended sequential file with one scan of all its components. Each
 * restart resets the entropy decoder, so the data between two markers (a
 * segment) decodes on its own. When the restart interval covers whole rows
 * of MCUs, every segment is a band of whole pixel rows, and a run of
 * segments with the file's header is a JPEG file of its own: its rows of the
 * picture (see writeFragment()).
 *
 * The layout keeps a (shared) copy of the file's bytes. Anything else (no restart markers, an
 * interval that ends inside a row, progressive or arithmetic coding, several scans, markers missing
 * or out of sequence) makes a layout without bands.
 */
class huxJpegRestartLayout
{
public:
    explicit huxJpegRestartLayout(const QByteArray &jpeg);

    //! Whether the scan is cut into at least two bands of whole rows.
    bool hasBands() const { return m_segments.size() >= 2; }
    QSize size() const { return m_size; }
    int segmentCount() const { return int(m_segments.size()); }
    //! The pixel rows of every segment but the last, which may have fewer.
    int segmentRows() const { return m_segmentRows; }
    //! The first pixel row of a segment (segmentCount() gives the height).
    int firstRow(int segment) const;
    /*!
     * Whether the rows at a band's edges need the rows beyond them: chroma
     * subsampled vertically (4:2:0) is interpolated from the chroma rows
     * above and below, so a band decoded alone would give its first and last
     * rows other colours than the whole file does.
     */
    bool edgesNeedNeighbours() const { return m_verticalChromaSubsampling; }

    /*!
     * Writes the JPEG file of segments [first, end) into *file: the header
     * with the height of their rows, their data with the restart markers
     * numbered from 0, and the end of the image.
     */
    void writeFragment(int first, int end, std::vector<unsigned char> *file) const;

private:
    struct segment
    {
        std::size_t start;
        std::size_t end; // where its restart marker or the end of the image begins
    };

    bool readHeader();
    bool readScan();

    const QByteArray m_jpeg;
    QSize m_size;
    std::size_t m_heightOffset = 0; // of the frame header's 16-bit height
    std::size_t m_scanStart = 0; // the first byte of entropy-coded data
    int m_restartInterval = 0; // in MCUs
    int m_mcuWidth = 0;
    int m_mcuHeight = 0;
    int m_segmentRows = 0;
    bool m_verticalChromaSubsampling = false;
    std::vector<segment> m_segments;
};
