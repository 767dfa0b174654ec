#pragma once

#include "huxcore_export.h"

#include <QByteArray>
#include <QString>

/*!
 * Reads a secret kept in a file, such as a password, refusing a file that
 * others could read or change.
 */
class HUXCORE_EXPORT huxPrivateFile
{
public:
    // A secret kept in a file (a password): the file's contents, at most
    // maxBytes, when it is a regular file of this user's that nobody else
    // may read or write, reached without a symbolic link at its end (and
    // without waiting on a named pipe). Else a null array and *error says
    // why (never what the file holds).
    static QByteArray read(const QString &path, int maxBytes, QString *error);

    // A password kept in such a file: its first line as UTF-8, without the
    // line's end ("\n" or "\r\n"); empty for an empty file. At most
    // MaxPasswordFileBytes. Null, and *error says why, as read() gives.
    static constexpr int MaxPasswordFileBytes = 4096;
    static QString readPassword(const QString &path, QString *error);

private:
    huxPrivateFile() = delete;
};
