#include "huxDicomDirScanner.h"

#include "huxDicomInput.h"
#include "huxDicomTextDecoder.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {
constexpr quint32 undefinedLength = 0xFFFFFFFF;
constexpr quint16 itemGroup = 0xFFFE;
constexpr quint16 itemTag = 0xE000;
constexpr quint16 itemDelimitationTag = 0xE00D;
constexpr quint16 sequenceDelimitationTag = 0xE0DD;
constexpr quint16 metaGroup = 0x0002;
// a UID or a code string of the meta header is never longer
constexpr quint32 maximumMetaTextBytes = 1024;

bool is(quint16 group, quint16 element, const DcmTagKey &tag)
{
    return group == tag.getGroup() && element == tag.getElement();
}

bool vrIs(const char vr[2], const char *name)
{
    return vr[0] == name[0] && vr[1] == name[1];
}

// the value representations DCMTK tells an explicit data set by
bool isVr(const char vr[2])
{
    static const char *const vrs[] = { "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL",
                                       "IS", "LO", "LT", "OB", "OD", "OF", "OL", "OV", "OW",
                                       "PN", "SH", "SL", "SQ", "SS", "ST", "SV", "TM", "UC",
                                       "UI", "UL", "UN", "UR", "US", "UT", "UV" };
    return std::any_of(std::begin(vrs), std::end(vrs),
                       [vr](const char *candidate) { return vrIs(vr, candidate); });
}

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// the value representations whose length takes four bytes after two reserved ones
bool hasLongLength(const char vr[2])
{
    static const char *const longVrs[] = { "OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                           "SV", "UC", "UN", "UR", "UT", "UV" };
    if (std::any_of(std::begin(longVrs), std::end(longVrs),
                    [vr](const char *candidate) { return vrIs(vr, candidate); }))
        return true;
    // as DCMTK: a representation it does not know, named by two upper-case
    // letters, is one to come, and those have the long length; other bytes
    // have the short one
    return !isVr(vr) && isUpper(vr[0]) && isUpper(vr[1]);
}

// which text of a record an element holds; -1: none the parser hands on
int textOf(quint16 group, quint16 element)
{
    static const std::pair<DcmTagKey, huxDicomDirEntry::Text> texts[] = {
        { DCM_PatientID, huxDicomDirEntry::PatientId },
        { DCM_PatientName, huxDicomDirEntry::PatientName },
        { DCM_StudyInstanceUID, huxDicomDirEntry::StudyInstanceUid },
        { DCM_StudyDescription, huxDicomDirEntry::StudyDescription },
        { DCM_SeriesInstanceUID, huxDicomDirEntry::SeriesInstanceUid },
        { DCM_Modality, huxDicomDirEntry::Modality },
        { DCM_ReferencedFileID, huxDicomDirEntry::ReferencedFile },
        { DCM_ReferencedSOPInstanceUIDInFile, huxDicomDirEntry::SopInstanceUid },
    };
    for (const auto &text : texts) {
        if (is(group, element, text.first))
            return text.second;
    }
    return -1;
}

// the elements of a record, or of the data set, that count once: the texts
// by their index, then these
enum RecordElement {
    NextElement = huxDicomDirEntry::TextCount,
    LowerElement,
    InUseElement,
    TypeElement,
    CharacterSetElement,
    RootOffsetElement,
};

bool isUid(int text)
{
    return text == huxDicomDirEntry::StudyInstanceUid || text == huxDicomDirEntry::SeriesInstanceUid
        || text == huxDicomDirEntry::SopInstanceUid;
}

bool isDecoded(int text)
{
    return text == huxDicomDirEntry::PatientId || text == huxDicomDirEntry::PatientName
        || text == huxDicomDirEntry::StudyDescription;
}

// A record type is a code string: spaces around it are padding, anything
// else (a zero byte) makes it another type, as for DCMTK.
huxDicomDirEntry::Kind kindNamed(const QByteArray &value)
{
    const QByteArray type = value.trimmed();
    if (type == "PATIENT")
        return huxDicomDirEntry::Patient;
    if (type == "STUDY")
        return huxDicomDirEntry::Study;
    if (type == "SERIES")
        return huxDicomDirEntry::Series;
    return huxDicomDirEntry::Other;
}
} // namespace

huxDicomDirScanner::huxDicomDirScanner(huxDicomInput &input)
    : huxDicomDirScanner(input, Limits { maximumRecords, maximumKeptTextBytes })
{ }

huxDicomDirScanner::huxDicomDirScanner(huxDicomInput &input, const Limits &limits)
    : m_input(input)
    , m_limits { std::min(limits.records, maximumRecords),
                 std::min(limits.keptTextBytes, maximumKeptTextBytes) }
{ }

huxDicomDirScanner::~huxDicomDirScanner() = default;

bool huxDicomDirScanner::scan(huxDicomDirEntries &result)
{
    result = huxDicomDirEntries();
    m_result = &result;
    Coding dataSetCoding;
    if (!readMetaHeader(dataSetCoding) || !readDataSet(dataSetCoding, result))
        return false;
    decodeTexts(result);
    return true;
}

void huxDicomDirScanner::decodeTexts(huxDicomDirEntries &result) const
{
    huxDicomTextDecoder decoder;
    for (huxDicomDirEntry &record : result.entries) {
        // only patients and studies hand on texts that are not ASCII by their type
        if (record.kind != huxDicomDirEntry::Patient && record.kind != huxDicomDirEntry::Study)
            continue;
        const QString &characterSet = record.characterSet < 0
            ? result.characterSet
            : result.characterSets.at(record.characterSet);
        for (int text = 0; text < huxDicomDirEntry::TextCount; ++text) {
            if (isDecoded(text) && !record.texts[text].isEmpty())
                record.texts[text] = decoder.decode(record.texts[text].toLatin1(), characterSet,
                                                    text == huxDicomDirEntry::PatientName
                                                        ? huxDicomTextDecoder::PersonName
                                                        : huxDicomTextDecoder::Text);
        }
    }
    result.unconvertible = decoder.unconvertible();
}

bool huxDicomDirScanner::readMetaHeader(Coding &dataSetCoding)
{
    // the meta header follows a preamble of 128 bytes and "DICM", or, in an
    // older file, starts at the first byte; the preamble may start with any bytes
    constexpr int preambleBytes = 128;
    char prefix[preambleBytes + 4];
    char group[2];
    if (m_input.peek(prefix, sizeof prefix)
        && QByteArray::fromRawData(prefix + preambleBytes, 4) == "DICM") {
        if (!m_input.skip(sizeof prefix))
            return inputFailed();
    } else if (!m_input.peek(group, 2) || qFromLittleEndian<quint16>(group) != metaGroup) {
        return fail(QStringLiteral("not a DICOM file"));
    }

    // The header ends before the first element of another group: its group
    // length is a hint only, since a wrong one keeps no other reader from
    // reading the file. A deflated data set is the exception: its compressed
    // bytes may well start like an element of the header's group, so where
    // the group length ends exactly on an element, the header ends there.
    const Coding meta; // explicit little endian, whatever the data set's syntax
    QString storageClass;
    QString syntax;
    qint64 declaredEnd = -1;
    while (m_input.peek(group, 2) && qFromLittleEndian<quint16>(group) == metaGroup) {
        if (m_input.position() == declaredEnd
            && syntax == QLatin1String(UID_DeflatedExplicitVRLittleEndianTransferSyntax))
            break;
        Header header;
        if (!readHeader(meta, header) || header.length == undefinedLength)
            return fail(QStringLiteral("damaged meta header"));
        if (is(header.group, header.element, DCM_FileMetaInformationGroupLength)
            && header.length == 4) {
            char length[4];
            if (!m_input.read(length, sizeof length))
                return inputFailed();
            declaredEnd = m_input.position() + qint64(qFromLittleEndian<quint32>(length));
        } else if (is(header.group, header.element, DCM_MediaStorageSOPClassUID)) {
            if (header.length > maximumMetaTextBytes
                || !readText(header.length, storageClass, UidPadding))
                return fail(QStringLiteral("damaged meta header"));
        } else if (is(header.group, header.element, DCM_TransferSyntaxUID)) {
            if (header.length > maximumMetaTextBytes
                || !readText(header.length, syntax, UidPadding))
                return fail(QStringLiteral("damaged meta header"));
        } else if (!skipValue(header.length)) {
            return false;
        }
    }
    if (storageClass != QLatin1String(UID_MediaStorageDirectoryStorage))
        return fail(QStringLiteral("not a DICOMDIR"));

    // every other syntax codes its data set in explicit little endian
    dataSetCoding = Coding();
    if (syntax.isEmpty()) {
        // No syntax named: as DCMTK, take the one the first element shows,
        // with a value representation after its tag or without, its group
        // small in either byte order.
        char first[6];
        if (m_input.peek(first, sizeof first)) {
            dataSetCoding.explicitVr = isVr(first + 4);
            dataSetCoding.bigEndian =
                qFromLittleEndian<quint16>(first) > 0xff && qFromBigEndian<quint16>(first) <= 0xff;
        }
    } else if (syntax == QLatin1String(UID_LittleEndianImplicitTransferSyntax))
        dataSetCoding.explicitVr = false;
    else if (syntax == QLatin1String(UID_BigEndianExplicitTransferSyntax))
        dataSetCoding.bigEndian = true;
    else if (syntax == QLatin1String(UID_DeflatedExplicitVRLittleEndianTransferSyntax)
             && !m_input.startInflating())
        return fail(m_input.errorString());
    return true;
}

bool huxDicomDirScanner::readDataSet(const Coding &dataSetCoding, huxDicomDirEntries &result)
{
    m_records = &result.entries;
    for (;;) {
        // A sequence or item of defined length holds what starts before its
        // end: its last element or item is read whole even where it runs
        // past that end, and the container ends where that one does.
        while (!m_open.isEmpty() && m_open.constLast().end >= 0
               && m_input.position() >= m_open.constLast().end)
            closeContainer();
        if (m_input.atEnd())
            break;
        const Coding coding = m_open.isEmpty() ? dataSetCoding : m_open.constLast().coding;
        const qint64 start = m_input.position();
        Header header;
        if (!readHeader(coding, header))
            return false;
        if (header.group == itemGroup) {
            if (!itemElement(header, start))
                return false;
            continue;
        }
        if (!m_open.isEmpty() && m_open.constLast().kind != Container::Item)
            return fail(QStringLiteral("an element outside an item"));
        if (!m_open.isEmpty() && runsPastItsItem(header))
            return fail(QStringLiteral("the value of an element runs past the end of its item "
                                       "at byte %1")
                            .arg(m_open.constLast().end));
        const bool topLevel = m_open.isEmpty();
        const bool sequence = !coding.explicitVr || vrIs(header.vr, "SQ");
        // a sequence of unknown type holds implicit little endian items
        const bool unknownSequence =
            coding.explicitVr && vrIs(header.vr, "UN") && header.length == undefinedLength;
        if (topLevel && (sequence || unknownSequence) && !m_sawRecordSequence
            && is(header.group, header.element, DCM_DirectoryRecordSequence)) {
            m_sawRecordSequence = true;
            if (header.length != undefinedLength && !m_input.mayDeliver(header.length))
                return fail(QStringLiteral("directory record sequence larger than the data"));
            const qint64 start = m_input.position();
            const qint64 end = header.length == undefinedLength ? -1 : start + header.length;
            m_open.append({ Container::Sequence, true,
                            unknownSequence ? Coding { false, false } : coding, start, end });
            ++m_sequences;
            continue;
        }
        if (header.length == undefinedLength || (header.length > 0 && isSequence(header, coding))) {
            if (!openContainer(header, coding))
                return false;
            continue;
        }
        if (topLevel
            && is(header.group, header.element,
                  DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity)
            && !repeated(RootOffsetElement)) {
            if (!readUnsigned(header.length, 4, coding, result.rootOffset))
                return false;
            continue;
        }
        if (topLevel && is(header.group, header.element, DCM_SpecificCharacterSet)
            && !repeated(CharacterSetElement)) {
            if (!readText(header.length, result.characterSet, TextPadding))
                return false;
            continue;
        }
        const bool inRecord = !topLevel && m_open.constLast().holdsRecords;
        if (!(inRecord ? recordElement(header, coding) : skipValue(header.length)))
            return false;
    }
    if (!closeAtEndOfFile())
        return false;
    if (!m_sawRecordSequence)
        return fail(QStringLiteral("no directory record sequence"));
    return true;
}

bool huxDicomDirScanner::readHeader(const Coding &coding, Header &header)
{
    char bytes[8];
    auto u16 = [&coding](const char *at) {
        return coding.bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
    };
    auto u32 = [&coding](const char *at) {
        return coding.bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
    };
    if (!m_input.read(bytes, 4))
        return inputFailed();
    header.group = u16(bytes);
    header.element = u16(bytes + 2);
    header.vr[0] = header.vr[1] = 0;
    // items and delimitations carry no value representation in any syntax
    if (header.group == itemGroup || !coding.explicitVr) {
        if (!m_input.read(bytes, 4))
            return inputFailed();
        header.length = u32(bytes);
        return true;
    }
    if (!m_input.read(header.vr, 2))
        return inputFailed();
    if (hasLongLength(header.vr)) {
        if (!m_input.read(bytes, 6))
            return inputFailed();
        header.length = u32(bytes + 2);
    } else {
        if (!m_input.read(bytes, 2))
            return inputFailed();
        header.length = u16(bytes);
    }
    return true;
}

bool huxDicomDirScanner::itemElement(const Header &header, qint64 start)
{
    const bool undefined = header.length == undefinedLength;
    Container *parent = m_open.isEmpty() ? nullptr : &m_open.last();
    switch (header.element) {
    case itemTag:
        if (!parent || parent->kind == Container::Item)
            return fail(QStringLiteral("an item outside a sequence"));
        if (parent->holdsRecords) {
            if (m_records->size() >= m_limits.records)
                return fail(QStringLiteral("more than %1 directory records").arg(m_limits.records));
            if (!undefined && !m_input.mayDeliver(header.length))
                return fail(QStringLiteral("directory record larger than the data"));
            m_record = huxDicomDirEntry();
            m_record.offset = quint32(start);
            m_recordSeen = 0;
            m_open.append({ Container::Item, true, parent->coding, m_input.position(),
                            undefined ? -1 : m_input.position() + header.length });
            return true;
        }
        if (parent->kind == Container::Fragments) {
            if (undefined)
                return fail(QStringLiteral("a fragment of undefined length"));
            return skipValue(header.length);
        }
        m_open.append({ Container::Item, false, parent->coding, m_input.position(),
                        undefined ? -1 : m_input.position() + header.length });
        return true;
    case itemDelimitationTag:
        // as for DCMTK: one in an item of defined length, or in the data
        // set, changes nothing; one where an item should start is an error
        if (parent && parent->kind != Container::Item)
            return fail(QStringLiteral("an item delimitation where an item should start"));
        if (parent && parent->end < 0)
            closeContainer();
        return true;
    case sequenceDelimitationTag:
        // as for DCMTK: ends a sequence of defined length too; in an item
        // (or the data set) the item's own delimitation is missing
        if (!parent || parent->kind == Container::Item)
            return fail(QStringLiteral("a sequence delimitation outside a sequence"));
        closeContainer();
        return true;
    default:
        if (undefined)
            return fail(QStringLiteral("damaged item"));
        return skipValue(header.length);
    }
}

bool huxDicomDirScanner::runsPastItsItem(const Header &header) const
{
    // Of a directory record, DCMTK reads the element whole; of any other
    // item, only where the item's end falls inside the element's header.
    const Container &item = m_open.constLast();
    const qint64 valueStart = m_input.position();
    return !item.holdsRecords && item.end >= 0 && header.length != undefinedLength
        && valueStart <= item.end && valueStart + header.length > item.end;
}

bool huxDicomDirScanner::isSequence(const Header &header, const Coding &coding)
{
    if (coding.explicitVr)
        return vrIs(header.vr, "SQ");
    // without value representations, DCMTK takes a tag's from its dictionary
    const quint32 key = quint32(header.group) << 16 | header.element;
    auto known = m_sequenceTags.constFind(key);
    if (known == m_sequenceTags.constEnd())
        known = m_sequenceTags.insert(
            key, DcmTag(DcmTagKey(header.group, header.element)).getEVR() == EVR_SQ);
    return known.value();
}

bool huxDicomDirScanner::openContainer(const Header &header, const Coding &coding)
{
    const qint64 start = m_input.position();
    // of undefined length: closed by a delimitation item
    Container container { Container::Sequence, false, coding, start, -1 };
    if (header.length != undefinedLength) {
        container.end = start + header.length; // a sequence, by isSequence()
    } else if (!coding.explicitVr) {
        if (is(header.group, header.element, DCM_PixelData))
            container.kind = Container::Fragments;
    } else if (vrIs(header.vr, "UN")) {
        // a sequence of unknown type holds implicit little endian items
        container.coding = Coding { false, false };
    } else if (vrIs(header.vr, "OB") || vrIs(header.vr, "OW")) {
        container.kind = Container::Fragments;
    } else if (!vrIs(header.vr, "SQ")) {
        return fail(QStringLiteral("an element of undefined length that is no sequence"));
    }
    if (++m_sequences > maximumNesting)
        return fail(QStringLiteral("sequences nested more than %1 deep").arg(maximumNesting));
    m_open.append(container);
    return true;
}

bool huxDicomDirScanner::closeAtEndOfFile()
{
    // The file ends between two elements. Of what is still open, DCMTK
    // reads as whole (and so does this reader): a sequence that the file
    // ends right after the header of, as an empty one, and an item whose
    // sequence has reached its own stated end, whatever the item's length
    // says (one writer's last item is 24 bytes too long) or a delimitation
    // it lacks. Anything else open was cut short, and records may be missing.
    const qint64 fileEnd = m_input.position();
    while (!m_open.isEmpty()) {
        const Container &open = m_open.constLast();
        const Container *sequence = m_open.size() > 1 ? &m_open.at(m_open.size() - 2) : nullptr;
        const bool reachedItsEnd = open.end >= 0 && fileEnd >= open.end;
        const bool onlyTheHeader = open.kind != Container::Item && open.start == fileEnd;
        const bool inAWholeSequence = open.kind == Container::Item && sequence && sequence->end >= 0
            && fileEnd >= sequence->end;
        if (!reachedItsEnd && !onlyTheHeader && !inAWholeSequence)
            return fail(cutShort(fileEnd));
        closeContainer();
    }
    return true;
}

QString huxDicomDirScanner::cutShort(qint64 fileEnd) const
{
    qint64 statedEnd = -1;
    for (const Container &open : m_open)
        statedEnd = std::max(statedEnd, open.end);
    if (statedEnd > fileEnd)
        return QStringLiteral(
                   "the file ends at byte %1 inside a sequence or item that runs to byte %2")
            .arg(fileEnd)
            .arg(statedEnd);
    return QStringLiteral("the file ends at byte %1 inside a sequence or item of undefined length")
        .arg(fileEnd);
}

void huxDicomDirScanner::closeContainer()
{
    const Container closed = m_open.takeLast();
    if (closed.kind != Container::Item)
        --m_sequences;
    else if (closed.holdsRecords)
        m_records->append(std::move(m_record));
}

bool huxDicomDirScanner::recordElement(const Header &header, const Coding &coding)
{
    const quint16 group = header.group;
    const quint16 element = header.element;
    const int text = textOf(group, element);
    int which = text;
    if (is(group, element, DCM_OffsetOfTheNextDirectoryRecord))
        which = NextElement;
    else if (is(group, element, DCM_OffsetOfReferencedLowerLevelDirectoryEntity))
        which = LowerElement;
    else if (is(group, element, DCM_RecordInUseFlag))
        which = InUseElement;
    else if (is(group, element, DCM_DirectoryRecordType))
        which = TypeElement;
    else if (is(group, element, DCM_SpecificCharacterSet))
        which = CharacterSetElement;
    // the first of an element counts, as for DCMTK
    if (which < 0 || repeated(which))
        return skipValue(header.length);
    switch (which) {
    case NextElement:
        return readUnsigned(header.length, 4, coding, m_record.next);
    case LowerElement:
        return readUnsigned(header.length, 4, coding, m_record.lower);
    case InUseElement: {
        // a record in use carries 0xFFFF; 0 marks a deleted (inactive) one
        quint32 flag = 0xFFFF;
        if (!readUnsigned(header.length, 2, coding, flag))
            return false;
        m_record.inUse = flag != 0;
        return true;
    }
    case TypeElement: {
        QByteArray type;
        if (!readBytes(header.length, type))
            return false;
        m_record.kind = kindNamed(type);
        return true;
    }
    case CharacterSetElement: {
        QString term;
        if (!readText(header.length, term, TextPadding))
            return false;
        int index = m_result->characterSets.indexOf(term);
        if (index < 0) {
            if (m_result->characterSets.size() >= maximumCharacterSets)
                return fail(
                    QStringLiteral("more than %1 character sets").arg(maximumCharacterSets));
            index = m_result->characterSets.size();
            m_result->characterSets.append(term);
        }
        m_record.characterSet = qint16(index);
        return true;
    }
    default:
        break;
    }
    // Texts to decode are kept as Latin-1, byte for byte, until the whole
    // file is read: the data set's character set comes after the records.
    QString &kept = m_record.texts[text];
    if (!readText(header.length, kept, isUid(text) ? UidPadding : TextPadding))
        return false;
    m_keptTextBytes += kept.size();
    if (m_keptTextBytes > m_limits.keptTextBytes)
        return fail(
            QStringLiteral("records with more than %1 bytes of text").arg(m_limits.keptTextBytes));
    return true;
}

bool huxDicomDirScanner::repeated(int element)
{
    quint32 &seen = m_open.size() > 1 ? m_recordSeen : m_dataSetSeen;
    const quint32 bit = quint32(1) << element;
    const bool before = (seen & bit) != 0;
    seen |= bit;
    return before;
}

bool huxDicomDirScanner::readBytes(quint32 length, QByteArray &value)
{
    // the rest of a longer value is skipped, never held
    const quint32 kept = std::min(length, maximumTextBytes);
    value = QByteArray(int(kept), Qt::Uninitialized);
    if (!m_input.read(value.data(), kept))
        return inputFailed();
    return skipValue(length - kept);
}

bool huxDicomDirScanner::readText(quint32 length, QString &text, Padding padding)
{
    QByteArray value;
    if (!readBytes(length, value))
        return false;
    // A UID is padded with a zero byte (writers pad with more, or with
    // spaces), text with spaces. Any other zero byte is part of the value,
    // as DCMTK keeps it: a file reference that holds one is refused by the
    // import rather than read as a shorter path.
    if (padding == UidPadding) {
        while (value.endsWith('\0') || value.endsWith(' '))
            value.chop(1);
    }
    value = value.trimmed();
    // by its size: the QByteArray overload would stop at a zero byte
    text = QString::fromLatin1(value.constData(), value.size());
    return true;
}

bool huxDicomDirScanner::readUnsigned(quint32 length, int size, const Coding &coding,
                                      quint32 &value)
{
    if (length < quint32(size)) // no value: the element is as good as absent
        return skipValue(length);
    char bytes[4];
    if (!m_input.read(bytes, size))
        return inputFailed();
    if (size == 2)
        value =
            coding.bigEndian ? qFromBigEndian<quint16>(bytes) : qFromLittleEndian<quint16>(bytes);
    else
        value =
            coding.bigEndian ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
    // of several values, the first counts
    return skipValue(length - quint32(size));
}

bool huxDicomDirScanner::skipValue(quint32 length)
{
    return m_input.skip(length) || inputFailed();
}

bool huxDicomDirScanner::inputFailed()
{
    if (!m_input.errorString().isEmpty())
        return fail(m_input.errorString());
    return fail(
        QStringLiteral("the file ends at byte %1 inside an element").arg(m_input.position()));
}

bool huxDicomDirScanner::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}
