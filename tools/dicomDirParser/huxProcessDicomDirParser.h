#pragma once

#include "huxAbstractProcess.h"
#include "huxDicomDirData.h"
#include "huxSmartPointer.h"

/*!
 * The DICOMDIR parser that the workstation's framework provides as the
 * process "huxProcessDicomDirParser", here on DCMTK.
 *
 * Input on channel 0: a huxStringListData whose first element is the path
 * of a DICOMDIR file. Output: a huxDicomDirData with the patients, their
 * studies, their series and, per series, every lower record that references
 * a file (images, reports, presentation states, ...), the Referenced File ID
 * written with backslashes between its components. Records marked inactive
 * are left out with everything below them. update() returns 0 on success,
 * 1 without a usable input and 2 when the file cannot be read as a DICOMDIR.
 */
class huxProcessDicomDirParser : public huxAbstractProcess
{
    Q_OBJECT
public:
    static QString processIdentifier(); // "huxProcessDicomDirParser"
    // registers the parser with the process factory; true when it is registered afterwards
    static bool registerProcess();

    explicit huxProcessDicomDirParser(huxAbstractProcess *parent = nullptr);
    ~huxProcessDicomDirParser() override;

    QString identifier() const override;
    int update() override;

private:
    // held by reference count, so callers may keep their own reference on it
    huxSmartPointer<huxDicomDirData> m_result;
};
