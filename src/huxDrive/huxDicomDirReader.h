#pragma once

#include "huxAbstractProcess.h"
#include "huxSmartPointer.h"

#include <QStringList>

/*!
 * The files a DICOMDIR references, read through the framework's DICOMDIR
 * parser process ("huxProcessDicomDirParser").
 */
class huxDicomDirReader
{
public:
    // asks the framework for the parser; warns when there is none
    huxDicomDirReader();

    bool hasParser() const { return bool(m_parser); }

    // The references of every image record, patient by patient, in record
    // order, with forward slashes and the case as written. False when the
    // file cannot be parsed.
    bool referencedFiles(const QString &dicomDirPath, QStringList &files) const;

private:
    huxSmartPointer<huxAbstractProcess> m_parser;
};
