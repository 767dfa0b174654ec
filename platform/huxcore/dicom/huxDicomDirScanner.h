#pragma once

#include <QString>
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
    QString texts[TextCount];
};
Q_DECLARE_TYPEINFO(huxDicomDirEntry, Q_MOVABLE_TYPE);

struct huxDicomDirEntries
{
    quint32 rootOffset = 0; // of the first record of the top level; 0: none
    QVector<huxDicomDirEntry> entries; // in file order
};

/*!
 * Reads a DICOMDIR file front to back: its meta header, then its data set in
 * the transfer syntax the meta header names (explicit or implicit little
 * endian, explicit big endian, deflated), keeping only the offset of the
 * first record and, of each directory record, its links and the texts the
 * parser hands on. Everything else is skipped by its length. Open sequences
 * and items are kept on a stack of its own, never by recursion, and nest at
 * most maximumNesting sequences deep; a file of more than maximumRecords
 * records is refused. Of a text, at most maximumTextBytes are kept (a
 * DICOMDIR's are far shorter) and the rest is skipped; a file whose records
 * keep more than maximumKeptTextBytes of text is refused.
 */
class huxDicomDirScanner
{
public:
    static constexpr int maximumNesting = 32;
    static constexpr int maximumRecords = 1000000;
    static constexpr quint32 maximumTextBytes = 1024;
    static constexpr qint64 maximumKeptTextBytes = qint64(32) << 20;

    explicit huxDicomDirScanner(huxDicomInput &input);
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
    bool readText(quint32 length, QString &text);
    bool readUnsigned(quint32 length, int size, const Coding &coding, quint32 &value);
    bool skipValue(quint32 length);
    // fails with the input's error, or with the file's end
    bool inputFailed();
    bool fail(const QString &reason);

    huxDicomInput &m_input;
    QVector<Container> m_open;
    int m_sequences = 0;
    bool m_sawRecordSequence = false;
    huxDicomDirEntry m_record;
    QVector<huxDicomDirEntry> *m_records = nullptr;
    qint64 m_keptTextBytes = 0;
    QString m_error;
};
