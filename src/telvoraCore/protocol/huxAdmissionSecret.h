#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

/*!
 * The key that lets one client into a session: the broker draws a fresh one
 * for every client it answers, hands it to that client in its reply and to
 * the session's server over the server's private channel; the client
 * presents it in the header packet of both of its connections.
 *
 * A secret is SizeInBytes bytes from the system's random source. Its text
 * form, used in the broker's reply, the server's channel and admission
 * files, is 64 lower-case hexadecimal digits.
 */
class TELVORACORE_EXPORT huxAdmissionSecret
{
public:
    static constexpr int SizeInBytes = 32;
    static constexpr int TextLength = 2 * SizeInBytes;

    //! A new secret from the system's random source.
    static QByteArray generate();

    //! Whether the bytes can be a secret at all (the size).
    static bool isWellFormed(const QByteArray &secret);

    //! The text form of a well-formed secret; empty for anything else.
    static QString toText(const QByteArray &secret);
    //! The secret a text form stands for; empty unless it is exactly TextLength hexadecimal digits.
    static QByteArray fromText(const QString &text);

    /*!
     * Whether both are the same well-formed secret. Takes the same time
     * wherever the two differ, so that a peer cannot find a secret byte by
     * byte by timing refusals.
     */
    static bool matches(const QByteArray &presented, const QByteArray &expected);

    /*!
     * The secrets of an admission file, for a session server or a client
     * used without a broker: one text form per line (blank lines and lines
     * starting with '#' are skipped). The file must be a regular file of
     * this user's that nobody else may read or write. An empty list, and
     * *error says why, when it cannot be used or holds a line that is no
     * secret (named by its number, never by what it holds).
     */
    static QList<QByteArray> readFile(const QString &path, QString *error);
};
