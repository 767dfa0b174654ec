#include "huxDicomNesting.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>

#include <QVector>

#include <algorithm>

namespace {
constexpr quint32 undefinedLength = 0xFFFFFFFF;
constexpr quint16 metaGroup = 0x0002;
constexpr quint16 itemGroup = 0xFFFE;
constexpr quint16 itemTag = 0xE000;
constexpr quint16 itemDelimitationTag = 0xE00D;
constexpr quint16 sequenceDelimitationTag = 0xE0DD;

enum class Syntax { ExplicitLittle, ImplicitLittle, ExplicitBig };

// Walks the elements of one reading of the file, keeping the open sequences
// and items on a stack of its own instead of recursing.
class Scanner
{
public:
    Scanner(const QByteArray &bytes, qsizetype start, Syntax dataSetSyntax)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(bytes.size())
        , m_pos(start)
        , m_dataSetSyntax(dataSetSyntax)
    { }

    int deepest()
    {
        while (m_pos + 8 <= m_size) {
            closeFinishedContainers();
            if (!nextElement())
                break;
        }
        return m_deepest;
    }

private:
    struct Container
    {
        qint64 end; // -1: undefined length, closed by a delimitation item
        bool explicitVr;
        bool bigEndian;
        bool isItem;
    };

    void closeFinishedContainers()
    {
        while (!m_open.isEmpty() && m_open.last().end >= 0 && m_pos >= m_open.last().end)
            pop();
    }

    void push(const Container &container)
    {
        m_open.append(container);
        if (!container.isItem)
            m_deepest = std::max(m_deepest, ++m_sequences);
    }

    void pop()
    {
        if (!m_open.takeLast().isItem)
            --m_sequences;
    }

    quint16 read16(bool bigEndian)
    {
        const uchar *p = m_data + m_pos;
        m_pos += 2;
        return bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
    }

    quint32 read32(bool bigEndian)
    {
        const quint32 first = read16(bigEndian);
        const quint32 second = read16(bigEndian);
        return bigEndian ? first << 16 | second : second << 16 | first;
    }

    static bool hasLongLength(const char vr[2])
    {
        static const char *const longVrs[] = { "OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                               "SV", "UC", "UN", "UR", "UT", "UV" };
        return std::any_of(std::begin(longVrs), std::end(longVrs), [vr](const char *candidate) {
            return vr[0] == candidate[0] && vr[1] == candidate[1];
        });
    }

    // the coding of the next element: the meta header is always explicit
    // little endian, the data set after it in the syntax being tried
    void coding(bool &explicitVr, bool &bigEndian)
    {
        if (!m_open.isEmpty()) {
            explicitVr = m_open.last().explicitVr;
            bigEndian = m_open.last().bigEndian;
            return;
        }
        if (m_inMeta && read16(false) != metaGroup)
            m_inMeta = false;
        m_pos -= 2;
        explicitVr = m_inMeta || m_dataSetSyntax != Syntax::ImplicitLittle;
        bigEndian = !m_inMeta && m_dataSetSyntax == Syntax::ExplicitBig;
    }

    // false when the structure ends here
    bool nextElement()
    {
        bool explicitVr = true;
        bool bigEndian = false;
        coding(explicitVr, bigEndian);
        const quint16 group = read16(bigEndian);
        const quint16 element = read16(bigEndian);
        if (group == itemGroup)
            return itemElement(element, read32(bigEndian), explicitVr, bigEndian);

        char vr[2] = { 0, 0 };
        quint32 length = 0;
        if (explicitVr) {
            vr[0] = char(m_data[m_pos]);
            vr[1] = char(m_data[m_pos + 1]);
            m_pos += 2;
            if (hasLongLength(vr)) {
                if (m_pos + 6 > m_size)
                    return false;
                m_pos += 2;
                length = read32(bigEndian);
            } else {
                length = read16(bigEndian);
            }
        } else {
            length = read32(bigEndian);
        }
        const bool unknownContent = vr[0] == 'U' && vr[1] == 'N';
        const bool sequence = (explicitVr && vr[0] == 'S' && vr[1] == 'Q')
            || length == undefinedLength
            || ((!explicitVr || unknownContent) && DcmTag(group, element).getEVR() == EVR_SQ);
        if (sequence) {
            // an unknown-VR sequence holds implicit little endian items
            const bool implicitInside = !explicitVr || unknownContent;
            push({ length == undefinedLength ? -1 : m_pos + qint64(length), !implicitInside,
                   implicitInside ? false : bigEndian, false });
            return true;
        }
        m_pos += length;
        return m_pos <= m_size;
    }

    bool itemElement(quint16 element, quint32 length, bool explicitVr, bool bigEndian)
    {
        switch (element) {
        case itemTag:
            push({ length == undefinedLength ? -1 : m_pos + qint64(length), explicitVr, bigEndian,
                   true });
            return true;
        case itemDelimitationTag:
            if (!m_open.isEmpty() && m_open.last().isItem)
                pop();
            return true;
        case sequenceDelimitationTag:
            while (!m_open.isEmpty() && m_open.last().isItem)
                pop();
            if (!m_open.isEmpty())
                pop();
            return true;
        default:
            if (length == undefinedLength)
                return false;
            m_pos += length;
            return m_pos <= m_size;
        }
    }

    const uchar *m_data;
    qint64 m_size;
    qint64 m_pos;
    Syntax m_dataSetSyntax;
    bool m_inMeta = true;
    QVector<Container> m_open;
    int m_sequences = 0;
    int m_deepest = 0;
};
} // namespace

int huxDicomNesting::deepestSequence(const QByteArray &file)
{
    // with a preamble the meta header follows "DICM" at byte 128; without one,
    // DCMTK reads from the first byte
    QVector<qsizetype> starts = { 0 };
    if (file.size() >= 132 && file.mid(128, 4) == "DICM")
        starts.append(132);
    int deepest = 0;
    for (const qsizetype start : starts) {
        for (const Syntax syntax :
             { Syntax::ExplicitLittle, Syntax::ImplicitLittle, Syntax::ExplicitBig })
            deepest = std::max(deepest, Scanner(file, start, syntax).deepest());
    }
    return deepest;
}
