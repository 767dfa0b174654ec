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
 * The short session id a viewer joins a session by: exactly 8 decimal digits,
 * leading zeros kept. It is the only key to a running session, so it is
 * drawn from the system's random source and follows from nothing a peer
 * could see (not from the session's UUID, which is on the session server's
 * command line).
 */
namespace huxShortSessionId {

constexpr int Digits = 8;

//! A new candidate, each of the 10^8 ids alike likely.
TELVORACORE_TEST_EXPORT QString drawn();

} // namespace huxShortSessionId
