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

private:
    huxPrivateFile() = delete;
};
