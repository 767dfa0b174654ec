#include "huxProcessDicomDirParser.h"

#include "huxDicomNesting.h"
#include "huxStringListData.h"
#include "huxcoreLogging.h"

#include <QDebug>
#include <QFile>
#include <QSet>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <exception>

namespace {
// a DICOMDIR nests its records two sequences deep, their coded entries a few more
constexpr int maximumSequenceNesting = 32;
// far beyond the DICOMDIR of the largest disc
constexpr qint64 maximumDicomDirBytes = qint64(256) << 20;

// Walks the record tree DCMTK builds from the record offsets. Every record is
// visited once, so offsets that lead back up the tree cannot loop.
class RecordWalker
{
public:
    huxDicomDirRecord walk(DcmDirectoryRecord &root)
    {
        huxDicomDirRecord result;
        result.patients = childrenOfType(root, ERT_Patient, &RecordWalker::patient);
        return result;
    }

private:
    // The children of one record type, each made into what convert makes of it.
    template<typename Item>
    QList<Item> childrenOfType(DcmDirectoryRecord &parent, E_DirRecType type,
                               Item (RecordWalker::*convert)(DcmDirectoryRecord &))
    {
        QList<Item> result;
        for (DcmDirectoryRecord *child : children(parent)) {
            if (child->getRecordType() == type)
                result.append((this->*convert)(*child));
        }
        return result;
    }

    QList<DcmDirectoryRecord *> children(DcmDirectoryRecord &parent)
    {
        QList<DcmDirectoryRecord *> result;
        const unsigned long count = parent.cardSub();
        for (unsigned long i = 0; i < count; ++i) {
            DcmDirectoryRecord *record = parent.getSub(i);
            if (!record || m_visited.contains(record))
                continue;
            m_visited.insert(record);
            // a record in use carries 0xFFFF; 0 marks a deleted (inactive) one
            Uint16 inUse = 0xFFFF;
            if (record->findAndGetUint16(DCM_RecordInUseFlag, inUse).good() && inUse == 0)
                continue;
            result.append(record);
        }
        return result;
    }

    static QString text(DcmItem &record, const DcmTagKey &tag)
    {
        OFString value;
        if (record.findAndGetOFStringArray(tag, value).bad())
            return {};
        return QString::fromLatin1(value.c_str()).trimmed();
    }

    huxDicomDirPatient patient(DcmDirectoryRecord &record)
    {
        huxDicomDirPatient result;
        result.patientId = text(record, DCM_PatientID);
        result.patientName = text(record, DCM_PatientName);
        result.studies = childrenOfType(record, ERT_Study, &RecordWalker::study);
        return result;
    }

    huxDicomDirStudy study(DcmDirectoryRecord &record)
    {
        huxDicomDirStudy result;
        result.studyInstanceUid = text(record, DCM_StudyInstanceUID);
        result.studyDescription = text(record, DCM_StudyDescription);
        result.series = childrenOfType(record, ERT_Series, &RecordWalker::series);
        return result;
    }

    huxDicomDirSeries series(DcmDirectoryRecord &record)
    {
        huxDicomDirSeries result;
        result.seriesInstanceUid = text(record, DCM_SeriesInstanceUID);
        result.modality = text(record, DCM_Modality);
        for (DcmDirectoryRecord *child : children(record)) {
            // every lower record that names a file: images, reports, waveforms ...
            const QString file = text(*child, DCM_ReferencedFileID);
            if (!file.isEmpty())
                result.images.append({ file, text(*child, DCM_ReferencedSOPInstanceUIDInFile) });
        }
        return result;
    }

    QSet<DcmDirectoryRecord *> m_visited;
};
} // namespace

QString huxProcessDicomDirParser::processIdentifier()
{
    return QStringLiteral("huxProcessDicomDirParser");
}

huxProcessDicomDirParser::huxProcessDicomDirParser(huxAbstractProcess *parent)
    : huxAbstractProcess(parent)
{ }

huxProcessDicomDirParser::~huxProcessDicomDirParser() = default;

QString huxProcessDicomDirParser::identifier() const
{
    return processIdentifier();
}

int huxProcessDicomDirParser::update()
{
    auto *paths = qobject_cast<huxStringListData *>(input(0));
    if (!paths || paths->data().isEmpty() || paths->data().constFirst().isEmpty()) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: no DICOMDIR path given";
        return 1;
    }
    const QString path = paths->data().constFirst();
    if (!QFile::exists(path)) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: no such file" << path;
        return 2;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumDicomDirBytes) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path << ": not a DICOMDIR";
        return 2;
    }
    if (huxDicomNesting::deepestSequence(file.readAll()) > maximumSequenceNesting) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path
                             << ": sequences nested too deeply, not a DICOMDIR";
        return 2;
    }
    file.close();
    // DCMTK throws from some damaged files (lengths beyond the data): those
    // are files that cannot be read, like any other
    try {
        return parse(path);
    } catch (const std::exception &error) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path << ':' << error.what();
    } catch (...) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path;
    }
    return 2;
}

int huxProcessDicomDirParser::parse(const QString &path)
{
    // DcmDicomDir would take any other file for a new, empty DICOMDIR
    DcmFileFormat file;
    OFString storageClass;
    if (file.loadFile(QFile::encodeName(path).constData()).bad()
        || file.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, storageClass).bad()
        || storageClass != UID_MediaStorageDirectoryStorage) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path << ": not a DICOMDIR";
        return 2;
    }
    // read only: the object is never asked to write the file back
    DcmDicomDir dicomDir(QFile::encodeName(path).constData());
    if (dicomDir.error().bad()) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path << ':'
                             << dicomDir.error().text();
        return 2;
    }
    m_result.reset(new huxDicomDirData);
    m_result->setData(RecordWalker().walk(dicomDir.getRootRecord()));
    setOutput(m_result.data());
    return 0;
}
