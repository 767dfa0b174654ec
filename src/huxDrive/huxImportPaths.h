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
 * is empty, absolute, or holds an empty, "." or ".." component; a file it
 * leads to must, with every link resolved, lie inside the disc's folder.
 */
class HUXDRIVE_EXPORT huxImportPaths
{
public:
    explicit huxImportPaths(const QString &sourceRoot);

    static bool isSafeReference(const QString &reference);
    // the reference as a path inside folder, or empty when it is not safe
    static QString joined(const QString &folder, const QString &reference);

    // The file on the disc that the reference names. Each component that does
    // not exist as written is matched without regard to case (discs list
    // their names in upper case, Linux may show them in lower case). Empty
    // when the reference is not safe or leads outside the disc's folder.
    QString resolveSource(const QString &reference);

private:
    QString matchEntry(const QString &folder, const QString &name);
    bool liesInside(const QString &folder, const QString &path);

    QString m_root;
    QString m_canonicalRoot;
    // each folder is listed and resolved once: a disc holds many files per folder
    QHash<QString, QHash<QString, QStringList>>
        m_entriesByFolder; // folder -> lower-case name -> names
    QHash<QString, bool> m_folderInside;
};
