#pragma once

#include "huxcore_export.h"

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
 * character set follows the records). Everything else is skipped by its
 * length. The record sequence may be coded as UN of undefined length with
 * implicit little endian items, as some writers store it. Where an element
 * appears twice in one item, the first counts. A file that ends where a
 * sequence or item of defined length says more follows, but between two
 * elements, is read up to its end. Open sequences
 * and items are kept on a stack of its own, never by recursion, and nest at
 * most maximumNesting sequences deep; a file of more than maximumRecords
 * records is refused. Of a text, at most maximumTextBytes are kept (a
 * DICOMDIR's are far shorter) and the rest is skipped; a file whose records
 * keep more than maximumKeptTextBytes of text is refused.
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
        qint64 end; // -1: closed by a delimitation item
    };

    bool readMetaHeader(Coding &dataSetCoding);
    bool readDataSet(const Coding &dataSetCoding, huxDicomDirEntries &result);
    bool readHeader(const Coding &coding, Header &header);
    bool itemElement(const Header &header, qint64 start);
    // a sequence or encapsulated data of undefined length
    bool openContainer(const Header &header, const Coding &coding);
    void closeContainer();
    bool recordElement(const Header &header, const Coding &coding);
    bool readBytes(quint32 length, QByteArray &value);
    bool readText(quint32 length, QString &text);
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
