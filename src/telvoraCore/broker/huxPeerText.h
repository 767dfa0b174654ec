#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QString>

/*!
 * Text a peer sent, made safe to show in a reply or a log line: quoted, with
 * every character other than printable ASCII (control characters, line
 * breaks, direction marks, ...), the quote and the backslash written as
 * \uXXXX or \" and \\, and cut after maxCharacters characters ("..." after
 * the closing quote marks the cut).
 */
class TELVORACORE_TEST_EXPORT huxPeerText
{
public:
    static QString quoted(const QString &text, int maxCharacters = 64);

private:
    huxPeerText() = delete;
};
