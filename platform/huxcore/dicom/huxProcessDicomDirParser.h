#pragma once

#include "huxAbstractProcess.h"
#include "huxDicomDirData.h"
#include "huxSmartPointer.h"
#include "huxcore_export.h"

/*!
 * The DICOMDIR parser that the framework provides as the process
 * "huxProcessDicomDirParser". It registers itself while the library loads,
 * so the process factory knows it from the start: callers need not register it.
 *
 * Input on channel 0: a huxStringListData whose first element is the path
 * of a DICOMDIR file. Output: a huxDicomDirData with the patients, their
 * studies, their series and, per series, every lower record that references
 * a file (images, reports, presentation states, ...), the Referenced File ID
 * written with backslashes between its components. Records marked inactive
 * are left out with everything below them. Texts are decoded by the
 * Specific Character Set in force for their record. update() returns 0 on
 * success, 1 without a usable input and 2 when the file cannot be read as a
 * DICOMDIR: a damaged file that DCMTK refuses too (one cut short inside its
 * records, say: the warning names the byte it ends at), one whose sequences
 * nest deeper than a DICOMDIR's ever do, one whose record offsets reach a
 * record twice, one of more than 2 GiB (stored, or once a deflated file is
 * inflated), of more than 4,000,000 records or whose records hold more than
 * 512 MiB of the texts handed on: bounds that admit the DICOMDIR of a 100 GB
 * disc. Of a text longer than 1 KiB only the first KiB is handed on. The
 * parameters "maximumBytes", "maximumRecords" and "maximumKeptTextBytes"
 * tighten these bounds; they never widen them.
 *
 * The file is read front to back in small chunks and never held whole; its
 * records are linked by their offsets without recursion, so neither deep
 * nesting nor long chains of records can exhaust the stack, and the time
 * grows with the size of the file and the number of records.
 */
class HUXCORE_EXPORT huxProcessDicomDirParser : public huxAbstractProcess
{
    Q_OBJECT
public:
    static QString processIdentifier(); // "huxProcessDicomDirParser"

    explicit huxProcessDicomDirParser(huxAbstractProcess *parent = nullptr);
    ~huxProcessDicomDirParser() override;

    QString identifier() const override;
    int update() override;

private:
    int parse(const QString &path);

    // held by reference count, so callers may keep their own reference on it
    huxSmartPointer<huxDicomDirData> m_result;
};
