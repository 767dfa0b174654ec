#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/*!
 * The admission secrets of a session server started by hand: a file of the
 * user's own that nobody else may read or write (see huxPrivateFile), opened
 * without following a link, holding one secret per line in its text form
 * (huxAdmissionSecret, 64 hexadecimal digits); empty lines are skipped.
 */
class huxAdmissionFile
{
public:
    //! The secrets; empty, with *problem saying why in one line, when the
    //! file is refused, holds a line that is no secret, or holds none.
    static QList<QByteArray> read(const QString &path, QString *problem);

private:
    huxAdmissionFile() = delete;
};
