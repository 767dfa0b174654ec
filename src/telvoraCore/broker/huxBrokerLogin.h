#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBrokerClientConnection.h"
#include "telvoraCore_export.h"

#include <QHostAddress>
#include <QString>

/*!
 * The broker's login rules: which login the setting "login" chooses, when a
 * broker may not start with it, and what a client's login fields get before
 * anything is asked of the directory.
 */
namespace huxBrokerLogin {

enum class Mode {
    None, //!< anyone who reaches the broker starts and joins sessions
    Directory, //!< a user name and password a huxLoginCheck accepts
};

//! The longest user name and password a client may give, in characters.
constexpr int MaxUserNameLength = 256;
constexpr int MaxPasswordLength = 1024;

/*!
 * Reads the setting's text ("none", "directory", in any case, blanks
 * around ignored; empty is "none") into *mode. Why the broker must not start
 * with it, in one line naming the setting; empty when it may: a text that
 * names no login; "none" while the broker listens on another address than
 * loopback, where anyone who reaches it could start sessions; "directory"
 * without a login check to ask.
 */
TELVORACORE_TEST_EXPORT QString startRefusal(const QString &settingText,
                                             const QHostAddress &listenAddress, bool hasLoginCheck,
                                             Mode *mode);

/*!
 * What a client's login gets before the directory is asked, with the
 * refusal text in *text: LoginRequired without a user name; LoginFailed for
 * an empty password, or a user name or password that no directory user can
 * have (too long, control characters in the name, a NUL in the password).
 * Success when the directory is to be asked.
 */
TELVORACORE_TEST_EXPORT huxBrokerClientConnection::eClientResponse
preCheck(const QString &userName, const QString &password, QString *text);

//! The words a client is refused with for each login response code.
TELVORACORE_TEST_EXPORT QString refusalText(huxBrokerClientConnection::eClientResponse code);

} // namespace huxBrokerLogin
