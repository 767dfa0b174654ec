#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxPostgresDatabaseHandle.h"
#include "telvoraCore_export.h"

#include <QString>

class huxSettingsManager;

/*!
 * Where the broker keeps its sessions, as the settings say: the embedded
 * SQLite file of this host (the default), or a PostgreSQL database that the
 * brokers of a site share. A shared directory needs the broker's name in it
 * and the address other hosts reach this host's session servers at.
 */
struct TELVORACORE_TEST_EXPORT huxSessionDirectorySettings
{
    bool shared = false;
    huxPostgresConnection connection; // with the password read from its file
    QString brokerName;
    QString serverAddress;
    //! What the site's sslmode leaves unchecked on the network (logged once
    //! at start); empty when nothing (see huxSessionDirectoryTls).
    QString tlsWarning;

    /*!
     * Reads the settings from store (null: the process-wide one), as a site
     * writes them by hand too: a host list with or without quotes, with
     * spaces around its commas, is handed on as "db1,db2". False, with
     * *error naming the setting and what is wrong with it, when they cannot
     * work: an unknown engine, no hosts, a port or a time-out that is no
     * whole number in its range (an empty one is the default), a password
     * file that others may read or that cannot be read, an sslmode or a CA
     * file that cannot work (see huxSessionDirectoryTls), no server address
     * or a loopback one.
     */
    static bool read(huxSessionDirectorySettings *settings, QString *error,
                     const huxSettingsManager *store = nullptr);

    /*!
     * Why the address cannot be given to other hosts; empty when it can. A
     * loopback address (127.0.0.0/8, ::1, "localhost") reaches only this
     * host, so it is refused unless loopbackAllowed: all brokers of the site
     * on one machine. Host names are not looked up.
     */
    static QString serverAddressProblem(const QString &address, bool loopbackAllowed);
};
