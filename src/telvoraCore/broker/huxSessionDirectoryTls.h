#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QString>

/*!
 * How a broker reaches its shared session directory: the sslmode libpq is
 * given, and what the broker says about it when it starts.
 *
 * A directory with any host that is not on this machine is reached with
 * verify-full by default (TLS only, the server's certificate signed by the
 * site's CA and made for the host's name), so that neither a server without
 * TLS nor an impostor gets the password or the session rows. A directory on
 * this machine only (loopback addresses, "localhost", Unix sockets) keeps
 * libpq's "prefer". A weaker mode the site sets is used, with a warning
 * that says what it leaves unchecked.
 */
struct huxSessionDirectoryTls
{
    QString sslMode;
    //! What the site's mode leaves unchecked on the network; empty when nothing.
    QString warning;
    //! Why the broker cannot start, naming the setting to change; empty when it can.
    QString refusal;

    /*!
     * The choice for a libpq host list when the site set configuredMode
     * (empty: it did not) and rootCertificate (the CA file, empty: none).
     * Refused: a mode libpq does not know; verify-ca or verify-full without a
     * CA file (libpq would look in the user's ~/.postgresql); a CA file that
     * cannot be read.
     */
    static huxSessionDirectoryTls choose(const QString &hosts, const QString &configuredMode,
                                         const QString &rootCertificate);

    /*!
     * Whether libpq reaches host without the network: a loopback address
     * (127.0.0.0/8, ::1), "localhost", a Unix socket folder or the default
     * socket (empty). Other names are not looked up.
     */
    static bool isOnThisMachine(const QString &host);
};
