#pragma once

#include "huxcore_export.h"

#include "huxDicomDirData.h"
#include "huxDicomDirScanner.h"

#include <QHash>
#include <QString>

/*!
 * Links the directory records of a DICOMDIR by their offsets into its
 * patients, their studies, their series and, per series, every lower record
 * that references a file. A level is the chain of records joined by their
 * next offsets, the level below a record starts at its lower-level offset.
 * Records marked inactive are left out with everything below them (their
 * lower-level offsets are not followed, their next offsets are, so that a
 * level stays whole); an offset
 * that leads to no record ends its chain. Every record is looked up once by
 * its offset, so the time grows with the number of records, and nothing is
 * followed by recursion, so no chain is too long.
 */
class HUXCORE_TEST_EXPORT huxDicomDirLinker
{
public:
    explicit huxDicomDirLinker(const huxDicomDirEntries &entries);

    // false when a record is reached twice (offsets that loop or that two
    // records share): see errorString()
    bool link(huxDicomDirRecord &result);
    QString errorString() const { return m_error; }

private:
    // the index of the record at offset; -1 for none
    int recordAt(quint32 offset) const;
    bool everyRecordReachedOnce();
    // the records in use of the level that starts at first
    QVector<int> level(quint32 first) const;
    QVector<int> level(quint32 first, huxDicomDirEntry::Kind kind) const;
    huxDicomDirSeries series(const huxDicomDirEntry &record) const;

    const huxDicomDirEntries &m_entries;
    QHash<quint32, int> m_byOffset;
    QString m_error;
};
