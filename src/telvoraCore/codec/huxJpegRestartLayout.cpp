#include "huxJpegRestartLayout.h"

#include "huxJpegMarkers.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace huxJpegMarkers;

constexpr int MaximumComponents = 4;

int bigEndian16(const unsigned char *bytes)
{
    return bytes[0] << 8 | bytes[1];
}

// the frame headers of every other coding: progressive, lossless,
// hierarchical, arithmetic
bool isOtherFrame(unsigned char marker)
{
    return marker >= 0xC2 && marker <= 0xCF && marker != HuffmanTables
        && marker != ArithmeticConditioning && marker != 0xC8;
}

} // namespace

huxJpegRestartLayout::huxJpegRestartLayout(const QByteArray &jpeg)
    : m_jpeg(jpeg)
{
    if (!readHeader() || !readScan())
        m_segments.clear();
}

int huxJpegRestartLayout::firstRow(int segment) const
{
    return std::min(m_size.height(), segment * m_segmentRows);
}

bool huxJpegRestartLayout::readHeader()
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_jpeg.constData());
    const std::size_t size = std::size_t(m_jpeg.size());
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != StartOfImage)
        return false;
    int components = 0;
    std::size_t at = 2;
    for (;;) {
        // fill bytes may come before a marker
        while (at + 1 < size && bytes[at] == 0xFF && bytes[at + 1] == 0xFF)
            ++at;
        if (at + 4 > size || bytes[at] != 0xFF)
            return false;
        const unsigned char marker = bytes[at + 1];
        const std::size_t length = std::size_t(bigEndian16(bytes + at + 2));
        if (length < 2 || at + 2 + length > size)
            return false;
        const unsigned char *body = bytes + at + 4;
        const std::size_t bodyLength = length - 2;

        if (marker == BaselineFrame || marker == ExtendedFrame) {
            if (components || bodyLength < 6)
                return false;
            components = body[5];
            if (body[0] != 8 || components < 1 || components > MaximumComponents
                || bodyLength != std::size_t(6 + 3 * components))
                return false;
            m_heightOffset = at + 5;
            const int height = bigEndian16(body + 1);
            const int width = bigEndian16(body + 3);
            if (height == 0 || width == 0) // a height that comes later (DNL) is not cut
                return false;
            m_size = QSize(width, height);
            int maximumH = 1, maximumV = 1, minimumV = 4;
            for (int c = 0; c < components; ++c) {
                const int h = body[7 + 3 * c] >> 4;
                const int v = body[7 + 3 * c] & 0x0F;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    return false;
                maximumH = std::max(maximumH, h);
                maximumV = std::max(maximumV, v);
                minimumV = std::min(minimumV, v);
            }
            // a scan of several components is cut in MCUs of the largest factors
            m_mcuWidth = components > 1 ? 8 * maximumH : 8;
            m_mcuHeight = components > 1 ? 8 * maximumV : 8;
            m_verticalChromaSubsampling = minimumV < maximumV;
        } else if (isOtherFrame(marker)) {
            return false;
        } else if (marker == RestartInterval) {
            if (bodyLength != 2)
                return false;
            m_restartInterval = bigEndian16(body);
        } else if (marker == StartOfScan) {
            // one scan of every component, sequential: spectral selection 0..63
            if (!components || m_restartInterval == 0 || bodyLength < 1 || body[0] != components
                || bodyLength != std::size_t(4 + 2 * components) || body[1 + 2 * components] != 0
                || body[2 + 2 * components] != 63 || body[3 + 2 * components] != 0)
                return false;
            m_scanStart = at + 2 + length;
            return true;
        } else if (marker != HuffmanTables && marker != QuantisationTables && marker != Comment
                   && (marker < FirstApplication || marker > LastApplication)) {
            return false; // whatever else comes before the scan is left to the whole decoder
        }
        at += 2 + length;
    }
}

bool huxJpegRestartLayout::readScan()
{
    const int mcusPerRow = (m_size.width() + m_mcuWidth - 1) / m_mcuWidth;
    const int mcuRows = (m_size.height() + m_mcuHeight - 1) / m_mcuHeight;
    if (m_restartInterval % mcusPerRow != 0)
        return false; // segments would end inside a row
    const int rowsPerSegment = m_restartInterval / mcusPerRow;
    const int expectedSegments = (mcuRows + rowsPerSegment - 1) / rowsPerSegment;
    m_segmentRows = rowsPerSegment * m_mcuHeight;

    const auto *bytes = reinterpret_cast<const unsigned char *>(m_jpeg.constData());
    const std::size_t size = std::size_t(m_jpeg.size());
    std::size_t start = m_scanStart;
    std::size_t at = m_scanStart;
    while (at + 1 < size) {
        const void *found = std::memchr(bytes + at, 0xFF, size - at - 1);
        if (!found)
            return false; // the image never ends
        at = std::size_t(static_cast<const unsigned char *>(found) - bytes);
        const unsigned char next = bytes[at + 1];
        if (next == 0x00 || next == 0xFF) { // a stuffed data byte, or fill before a marker
            at += next == 0x00 ? 2 : 1;
            continue;
        }
        const bool restart = next >= FirstRestart && next <= LastRestart;
        if (!restart && next != EndOfImage)
            return false; // another scan, or a marker within the data
        if (restart && next - FirstRestart != int(m_segments.size()) % RestartMarkers)
            return false; // a restart marker lost or out of sequence
        m_segments.push_back({ start, at });
        if (int(m_segments.size()) > expectedSegments)
            return false;
        if (next == EndOfImage)
            break;
        at += 2;
        start = at;
    }
    return int(m_segments.size()) == expectedSegments;
}

void huxJpegRestartLayout::writeFragment(int first, int end, std::vector<unsigned char> *file) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_jpeg.constData());
    file->assign(bytes, bytes + m_scanStart);
    const int rows = firstRow(end) - firstRow(first);
    (*file)[m_heightOffset] = static_cast<unsigned char>(rows >> 8);
    (*file)[m_heightOffset + 1] = static_cast<unsigned char>(rows & 0xFF);
    for (int s = first; s < end; ++s) {
        const segment &data = m_segments[std::size_t(s)];
        file->insert(file->end(), bytes + data.start, bytes + data.end);
        file->push_back(0xFF);
        file->push_back(s + 1 < end ? static_cast<unsigned char>(FirstRestart + (s - first) % 8)
                                    : EndOfImage);
    }
}
