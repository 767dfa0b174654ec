#pragma once

#include "huxDrive_export.h"

#include <QHash>
#include <QString>
#include <QStringList>

/*!
 * The paths of an import: checks a file reference read from a disc before it
 * is used, and finds the file it names on a case-sensitive file system.
 *
 * A reference is a relative path with forward slashes. It is refused when it
 * is empty, absolute, or holds an empty, "." or ".." component; the files it
 * names are then opened relative to the opened disc folder, one component at
 * a time and never through a link, so they cannot lie outside the disc.
 */
class HUXDRIVE_EXPORT huxImportPaths
{
public:
    explicit huxImportPaths(const QString &sourceRoot);

    static bool isSafeReference(const QString &reference);

    // The path, relative to the disc's folder, of the file the reference
    // names. Each component that does not exist as written is matched
    // without regard to case (discs list their names in upper case, Linux may
    // show them in lower case). Empty when the reference is not safe.
    QString resolveSource(const QString &reference);

private:
    QString matchEntry(const QString &folder, const QString &name);

    QString m_root;
    // each folder is listed once: a disc holds many files per folder
    QHash<QString, QHash<QString, QStringList>>
        m_entriesByFolder; // folder -> lower-case name -> names
};
