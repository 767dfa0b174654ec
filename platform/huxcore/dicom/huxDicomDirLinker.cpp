#include "huxDicomDirLinker.h"

#include <QVector>

#include <algorithm>

huxDicomDirLinker::huxDicomDirLinker(const huxDicomDirEntries &entries)
    : m_entries(entries)
{
    m_byOffset.reserve(entries.entries.size());
    for (int i = 0; i < entries.entries.size(); ++i)
        m_byOffset.insert(entries.entries.at(i).offset, i);
}

int huxDicomDirLinker::recordAt(quint32 offset) const
{
    return offset == 0 ? -1 : m_byOffset.value(offset, -1);
}

bool huxDicomDirLinker::everyRecordReachedOnce()
{
    const QVector<huxDicomDirEntry> &records = m_entries.entries;
    QVector<bool> reached(records.size(), false);
    // the first records of the levels still to walk
    QVector<int> levels { recordAt(m_entries.rootOffset) };
    while (!levels.isEmpty()) {
        for (int i = levels.takeLast(); i >= 0; i = recordAt(records.at(i).next)) {
            if (reached.at(i)) {
                m_error = QStringLiteral("the record at offset %1 is reached twice")
                              .arg(records.at(i).offset);
                return false;
            }
            reached[i] = true;
            // what lies below an inactive record is left out: an updater may
            // have pointed its replacement at the same lower level
            if (records.at(i).inUse && records.at(i).lower != 0)
                levels.append(recordAt(records.at(i).lower));
        }
    }
    return true;
}

QVector<int> huxDicomDirLinker::level(quint32 first) const
{
    QVector<int> result;
    for (int i = recordAt(first); i >= 0; i = recordAt(m_entries.entries.at(i).next)) {
        if (m_entries.entries.at(i).inUse)
            result.append(i);
    }
    return result;
}

QVector<int> huxDicomDirLinker::level(quint32 first, huxDicomDirEntry::Kind kind) const
{
    QVector<int> result = level(first);
    result.erase(
        std::remove_if(result.begin(), result.end(),
                       [this, kind](int i) { return m_entries.entries.at(i).kind != kind; }),
        result.end());
    return result;
}

huxDicomDirSeries huxDicomDirLinker::series(const huxDicomDirEntry &record) const
{
    huxDicomDirSeries result;
    result.seriesInstanceUid = record.texts[huxDicomDirEntry::SeriesInstanceUid];
    result.modality = record.texts[huxDicomDirEntry::Modality];
    // every lower record that names a file: images, reports, waveforms ...
    for (const int i : level(record.lower)) {
        const huxDicomDirEntry &image = m_entries.entries.at(i);
        if (!image.texts[huxDicomDirEntry::ReferencedFile].isEmpty())
            result.images.append({ image.texts[huxDicomDirEntry::ReferencedFile],
                                   image.texts[huxDicomDirEntry::SopInstanceUid] });
    }
    return result;
}

bool huxDicomDirLinker::link(huxDicomDirRecord &result)
{
    result = huxDicomDirRecord();
    // checked first, so that the levels below are finite and disjoint
    if (!everyRecordReachedOnce())
        return false;
    const QVector<huxDicomDirEntry> &records = m_entries.entries;
    for (const int p : level(m_entries.rootOffset, huxDicomDirEntry::Patient)) {
        huxDicomDirPatient patient;
        patient.patientId = records.at(p).texts[huxDicomDirEntry::PatientId];
        patient.patientName = records.at(p).texts[huxDicomDirEntry::PatientName];
        for (const int s : level(records.at(p).lower, huxDicomDirEntry::Study)) {
            huxDicomDirStudy study;
            study.studyInstanceUid = records.at(s).texts[huxDicomDirEntry::StudyInstanceUid];
            study.studyDescription = records.at(s).texts[huxDicomDirEntry::StudyDescription];
            for (const int r : level(records.at(s).lower, huxDicomDirEntry::Series))
                study.series.append(series(records.at(r)));
            patient.studies.append(study);
        }
        result.patients.append(patient);
    }
    return true;
}
