#include "huxDicomTextDecoder.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcspchrs.h>

#include <algorithm>

namespace {
constexpr char escape = 0x1b;

const char *delimitersOf(huxDicomTextDecoder::Kind kind)
{
    return kind == huxDicomTextDecoder::PersonName ? "\\^=" : "\\";
}

// every byte, a zero byte too (the QByteArray overload of fromLatin1 stops there)
QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

bool isAscii(const QByteArray &bytes)
{
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return (c & 0x80) != 0 || c == escape; });
}

// JIS X 0201 puts a yen sign where ASCII has the backslash: even a plain
// ASCII text must go through the converter in those sets
bool isAsciiCompatible(const QString &characterSet)
{
    return !characterSet.contains(QLatin1String("IR 13"));
}
} // namespace

huxDicomTextDecoder::huxDicomTextDecoder() = default;

huxDicomTextDecoder::~huxDicomTextDecoder() = default;

DcmSpecificCharacterSet *huxDicomTextDecoder::converter(const QString &characterSet)
{
    auto found = m_converters.constFind(characterSet);
    if (found == m_converters.constEnd()) {
        auto converter = std::make_shared<DcmSpecificCharacterSet>();
        if (converter->selectCharacterSet(characterSet.toStdString().c_str()).bad())
            converter.reset();
        found = m_converters.insert(characterSet, converter);
    }
    return found.value().get();
}

QString huxDicomTextDecoder::decode(const QByteArray &bytes, const QString &characterSet, Kind kind)
{
    const QString term = characterSet.trimmed();
    if (term.isEmpty())
        return latin1(bytes);
    if (isAscii(bytes) && isAsciiCompatible(term))
        return latin1(bytes);
    DcmSpecificCharacterSet *convert = converter(term);
    OFString utf8;
    if (convert
        && convert->convertString(bytes.constData(), size_t(bytes.size()), utf8, delimitersOf(kind))
               .good())
        return QString::fromUtf8(utf8.c_str(), int(utf8.length()));
    noteUnconvertible(term);
    return readable(bytes);
}

QString huxDicomTextDecoder::readable(const QByteArray &bytes) const
{
    QString text;
    text.reserve(bytes.size());
    // whether an escape sequence has put a set of two-byte characters in
    // place of ASCII: its bytes look like ASCII but are not
    bool multiByte = false;
    bool replacing = false;
    const auto replaced = [&text, &replacing] {
        if (!replacing)
            text.append(QChar::ReplacementCharacter);
        replacing = true;
    };
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == escape) {
            // ESC, intermediate bytes 0x20-0x2F, a final byte
            int end = i + 1;
            while (end < bytes.size() && bytes.at(end) >= 0x20 && bytes.at(end) <= 0x2f)
                ++end;
            const QByteArray intermediates = bytes.mid(i + 1, end - i - 1);
            // "$B", "$@", "$(D" ...: two-byte sets in G0; "$)C": in G1, with
            // the high bit set, replaced as any such byte
            if (intermediates.startsWith('$'))
                multiByte = !intermediates.contains(')');
            else if (intermediates == "(")
                multiByte = false;
            i = std::min(end, int(bytes.size()) - 1);
            continue;
        }
        // A two-byte set in G0 uses every byte from 0x21 to 0x7e, the
        // delimiters' too ("$^" is a kana): only an escape sequence, or a
        // control character such as a line end, returns to ASCII.
        if (uchar(c) < 0x20)
            multiByte = false;
        if ((c & 0x80) != 0 || (multiByte && c != ' ')) {
            replaced();
            continue;
        }
        replacing = false;
        text.append(QLatin1Char(c));
    }
    return text;
}

void huxDicomTextDecoder::noteUnconvertible(const QString &characterSet)
{
    if (!m_unconvertible.contains(characterSet))
        m_unconvertible.append(characterSet);
}
