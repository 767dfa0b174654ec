#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QMap>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QVariant>

/*!
 * The messages of the private channel from the broker to a session server
 * it started: the server's standard input, which nobody else writes to. One
 * message per line: a JSON object in UTF-8, without line breaks, ended by
 * "\n", at most MaxLineBytes long with its end. Its "type" says what it is:
 *
 * - "session", the first line, written right after the start:
 *   {"type":"session","clientSize":[W,H],"sessionUuid":"{...}",
 *    "clientOptions":{...},"admissionSecret":"<64 hex digits>",
 *    "startedBy":"<user name>"}
 *   the first client's window size (1 to MaxSideLength pixels a side), the
 *   session's UUID in braces, the client options the broker took (values
 *   null, true/false, numbers or strings), the first client's admission
 *   secret (huxAdmissionSecret's text form) and the user its login named
 *   (absent from a broker without login);
 * - "admit", for each client that joins the running session:
 *   {"type":"admit","id":N,"admissionSecret":"<64 hex digits>",
 *    "userName":"<user name>"}
 *   N counts the admit messages of the session from 1, and the user name
 *   is the joining client's login (absent without one); once the server
 *   takes the secret it prints admittedLine(N) on its standard output, and
 *   the broker answers the joining client then.
 *
 * The server's standard output goes back to the broker, one line each: the
 * ready marker, admittedLine(N), and viewersLine(n) whenever the number of
 * viewers in its session changes (a client joins or leaves the session
 * besides the one that started it).
 *
 * A user name is at most MaxUserNameLength characters long.
 *
 * A reader skips messages of other types (a later broker's), with a warning.
 */
class TELVORACORE_EXPORT huxSessionServerChannel
{
public:
    static constexpr int MaxLineBytes = 64 * 1024;
    //! The longest side of a client window the channel carries, in pixels.
    static constexpr int MaxSideLength = 8191;
    static constexpr int MaxUserNameLength = 256;
    //! The most viewers a viewers line carries (a viewer packet's bound).
    static constexpr int MaxViewerCount = 65535;

    struct Session
    {
        QSize clientSize;
        QUuid sessionUuid;
        QMap<QString, QVariant> clientOptions;
        QByteArray admissionSecret;
        QString startedBy; //!< empty without a login
    };

    struct Admit
    {
        int id = 0;
        QByteArray admissionSecret;
        QString userName; //!< empty without a login
    };

    enum class Kind {
        Session,
        Admit,
        Unknown, //!< a well-formed message of another type
        Unusable, //!< no message, or one whose values cannot be used
    };

    struct Message
    {
        Kind kind = Kind::Unusable;
        Session session; //!< Kind::Session
        Admit admit; //!< Kind::Admit
        //! Kind::Unusable: why, in words for a log; Kind::Unknown: the type,
        //! quoted and escaped. Never holds a secret or a client option's value.
        QString problem;
    };

    //! The message's line, "\n" included; empty when its values cannot be
    //! sent (see decode()) or the line would be longer than MaxLineBytes.
    static QByteArray encode(const Session &session);
    static QByteArray encode(const Admit &admit);

    //! Reads one line, without its "\n".
    static Message decode(const QByteArray &line);

    //! What the server prints once it has taken the secret of admit message id.
    static QString admittedLine(int admitId);

    //! What the server prints whenever its number of viewers (the clients in
    //! the session besides the one that started it) changes:
    //! "TELVORA_VIEWERS <count>", the count bounded to 0..MaxViewerCount.
    static QString viewersLine(int count);
    //! Reads a line of the server's (without its line end): true, with *count
    //! set, for a line viewersLine() makes; false, *count untouched, for any
    //! other (a sign, a leading zero, a blank before or after, a count above
    //! MaxViewerCount).
    static bool viewerCountFromLine(const QString &text, int *count);

    //! The session's values for a log: the size, the UUID, the client
    //! options' keys, each value shown as "<hidden>" (they may name patients
    //! and studies), and who started it, quoted; never the secret.
    static QString describeForLog(const Session &session);

private:
    huxSessionServerChannel() = delete;
};
