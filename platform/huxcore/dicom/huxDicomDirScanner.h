#pragma once

#include "huxcore_export.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class huxDicomInput;

//! One directory record of a DICOMDIR as the file holds it, before linking.
struct huxDicomDirEntry
{
    enum Kind : quint8 { Patient, Study, Series, Other };
    // the texts the parser hands on, whatever the record's kind
    enum Text {
        PatientId,
        PatientName,
        StudyInstanceUid,
        StudyDescription,
        SeriesInstanceUid,
        Modality,
        ReferencedFile,
        SopInstanceUid,
        TextCount
    };

    quint32 offset = 0; // of the record's item, from the file's first byte
    quint32 next = 0; // offset of the next record of its level; 0: none
    quint32 lower = 0; // offset of the first record of the level below; 0: none
    Kind kind = Other;
    bool inUse = true;
    // the record's own Specific Character Set, an index into the
    // characterSets of its huxDicomDirEntries; -1: the data set's is in force
    qint16 characterSet = -1;
    // PatientId, PatientName and StudyDescription are decoded by the
    // character set in force; the others hold ASCII by their types
    QString texts[TextCount];
};
Q_DECLARE_TYPEINFO(huxDicomDirEntry, Q_MOVABLE_TYPE);

struct huxDicomDirEntries
{
    quint32 rootOffset = 0; // of the first record of the top level; 0: none
    QVector<huxDicomDirEntry> entries; // in file order
    QString characterSet; // the data set's Specific Character Set
    QStringList characterSets; // the records' own, each once
    QStringList unconvertible; // the terms whose texts could not be converted
};

/*!
 * Reads a DICOMDIR file front to back: its meta header, then its data set in
 * the transfer syntax the meta header names (explicit or implicit little
 * endian, explicit big endian, deflated; without a name, the one the data
 * set's first element shows), keeping only the offset of the first record
 * and, of each directory record, its links, its character set and the texts
 * the parser hands on, decoded once the whole file is read (the data set's
 * character set follows the records). Sequences are read item by item
 * wherever they are (an icon image's too), as DCMTK reads them; everything
 * else is skipped by its length. The record sequence may be coded as UN of
 * undefined length with implicit little endian items, as some writers store
 * it. Where an element appears twice in one item, the first counts.
 *
 * Damaged files are read as DCMTK reads them. A sequence or item of defined
 * length holds what starts before its stated end; its last element or item
 * is read whole where it runs past that end (an item length a few bytes
 * short), and the container then ends where that one does. Only in an
 * item that is no directory record (an icon image's) is an element whose
 * value, not its header, crosses the item's end refused. An item of
 * undefined length whose delimitation is missing runs to the file's end.
 * Where the file ends between two elements, a sequence whose header is the
 * file's last element reads as empty, and an item whose sequence has
 * reached its own stated end is taken as whole (one writer's last item is
 * 24 bytes too long); anything else still open was cut short and the file
 * is refused, naming the byte it ends at.
 *
 * Open sequences and items are kept on a stack of its own, never by
 * recursion, and nest at most maximumNesting sequences deep; a file of more
 * than maximumRecords records is refused. Of a text, at most
 * maximumTextBytes are kept (a DICOMDIR's are far shorter) and the rest is
 * skipped; a file whose records keep more than maximumKeptTextBytes of text
 * is refused.
 *
 * The bounds admit the DICOMDIR of the largest disc: a 100 GB BD-XL full of
 * the smallest images discs carry (32 KiB, a 128 x 128 frame of 16 bits)
 * holds some 3,050,000 files; with a series record per 4 images and full
 * length UIDs (64 bytes) its DICOMDIR has under 4,000,000 records, under
 * 512 MiB of kept texts and some 1.3 GB of bytes.
 */
class HUXCORE_TEST_EXPORT huxDicomDirScanner
{
public:
    static constexpr int maximumNesting = 32;
    static constexpr int maximumRecords = 4000000;
    static constexpr quint32 maximumTextBytes = 1024;
    static constexpr qint64 maximumKeptTextBytes = qint64(512) << 20;
    // distinct terms of the records' own Specific Character Sets
    static constexpr int maximumCharacterSets = 1024;

    // the bounds of one scan, never above the ones above
    struct Limits
    {
        int records;
        qint64 keptTextBytes;
    };

    explicit huxDicomDirScanner(huxDicomInput &input);
    huxDicomDirScanner(huxDicomInput &input, const Limits &limits);
    ~huxDicomDirScanner();

    // false when the file is no DICOMDIR that can be read: see errorString()
    bool scan(huxDicomDirEntries &result);
    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(huxDicomDirScanner)
    struct Coding
    {
        bool explicitVr = true;
        bool bigEndian = false;
    };
    struct Header
    {
        quint16 group = 0;
        quint16 element = 0;
        char vr[2] = { 0, 0 };
        quint32 length = 0;
    };
    struct Container
    {
        enum Kind : quint8 { Sequence, Fragments, Item };
        Kind kind;
        bool holdsRecords; // a sequence of directory records, or one of them
        Coding coding; // of what the container holds
        qint64 start; // where its value starts
        qint64 end; // where its length says it ends; -1: closed by a delimitation item
    };
    // what pads a text: a UID's zero bytes, or spaces
    enum Padding { UidPadding, TextPadding };

    bool readMetaHeader(Coding &dataSetCoding);
    bool readDataSet(const Coding &dataSetCoding, huxDicomDirEntries &result);
    bool readHeader(const Coding &coding, Header &header);
    bool itemElement(const Header &header, qint64 start);
    // whether the value of an element just read runs past the end of its
    // item, which makes the file damaged
    bool runsPastItsItem(const Header &header) const;
    // whether an element of defined length is a sequence
    bool isSequence(const Header &header, const Coding &coding);
    // a sequence, or encapsulated data of undefined length
    bool openContainer(const Header &header, const Coding &coding);
    void closeContainer();
    // closes what is open where the file ends between two elements; false
    // when something open was cut short
    bool closeAtEndOfFile();
    QString cutShort(qint64 fileEnd) const;
    bool recordElement(const Header &header, const Coding &coding);
    bool readBytes(quint32 length, QByteArray &value);
    bool readText(quint32 length, QString &text, Padding padding);
    // whether the element was met before in the same item; marks it met
    bool repeated(int element);
    void decodeTexts(huxDicomDirEntries &result) const;
    bool readUnsigned(quint32 length, int size, const Coding &coding, quint32 &value);
    bool skipValue(quint32 length);
    // fails with the input's error, or with the file's end
    bool inputFailed();
    bool fail(const QString &reason);

    huxDicomInput &m_input;
    const Limits m_limits;
    QVector<Container> m_open;
    // whether a tag is a sequence by DCMTK's dictionary, for the implicit syntax
    QHash<quint32, bool> m_sequenceTags;
    int m_sequences = 0;
    bool m_sawRecordSequence = false;
    huxDicomDirEntry m_record;
    // the elements of the current record (or of the data set, when none is
    // open) met so far, by the bits of RecordElement
    quint32 m_recordSeen = 0;
    quint32 m_dataSetSeen = 0;
    huxDicomDirEntries *m_result = nullptr;
    QVector<huxDicomDirEntry> *m_records = nullptr;
    qint64 m_keptTextBytes = 0;
    QString m_error;
};
