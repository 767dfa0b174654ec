#pragma once

#include "huxcore_export.h"

#include <QString>
#include <QStringList>

/*!
 * Texts from outside the program (a peer's identifiers, option keys and
 * values, error texts of a reply, names read from a disc or a command line)
 * as a log line shows them, so that such a text can neither break the line,
 * forge another one, drive the reader's terminal nor close a quoted field.
 *
 * quoted() puts the text in double quotes and writes as a visible escape,
 * in the forms QDebug uses for a quoted QString (the form the lines streamed
 * with QDebug's quoting have): the quote and the backslash (\" and \\), line
 * feed, carriage return, tab, backspace and form feed (\n, \r, \t, \b, \f),
 * and \uXXXX for every other character that is no printable one: control
 * characters (ESC is \u001B, NEL \u0085), format characters (the
 * right-to-left override \u202E, zero-width ones), the line and paragraph
 * separators, noncharacters, unassigned code points and unpaired surrogates
 * (\U0010FFFF beyond the first plane). A text longer than MaxLength
 * characters is cut there, and the count of the rest follows the quotes.
 *
 * Use it in texts built with arg() and in lines streamed with noquote().
 */
class HUXCORE_EXPORT huxLogText
{
public:
    //! Characters of a text that a line shows; a peer must not fill a log with one line.
    static constexpr int MaxLength = 256;

    //! "text", escaped and cut as the class describes.
    static QString quoted(const QString &text);
    //! Each text quoted, separated by spaces: "--port" "2562".
    static QString quoted(const QStringList &texts);

    /*!
     * The line with every run of KeyDigits or more hexadecimal digits (the
     * text form of a 256-bit key, an admission secret among them) replaced
     * by "<key hidden>". The log handler of the suite's programs passes every
     * message through it.
     */
    static QString withKeysHidden(const QString &line);
    static constexpr int KeyDigits = 64;

private:
    huxLogText() = delete;
};
