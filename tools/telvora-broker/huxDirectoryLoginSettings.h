#pragma once

#include <QString>
#include <QStringList>

/*!
 * The directory a broker with the setting login "directory" checks logins
 * against, as its settings (huxLoginSettingKeys.h) give it, with the bind
 * password read from the file the settings name.
 */
struct huxDirectoryLoginSettings
{
    QString server;
    int port = -1; //!< -1: the default port (636 with TLS, 389 without)
    bool ssl = true; //!< ldaps; false: StartTLS
    QString caCertificate; //!< empty: the system's trusted CAs
    bool allowPlain = false;
    QString baseDn;
    QString userBaseDn;
    QString bindUserDn;
    QString bindPassword;
    QString uidAttribute;
    QString additionalFilter;
    QStringList groups;

    /*!
     * Reads the settings. False, with *error naming the setting and what is
     * wrong with it, when they cannot work: no server, a port that is none,
     * no uid attribute, no authorized group (every user of the directory
     * could then start sessions), a service account without its password
     * file, a password file that others may read or that cannot be read.
     */
    static bool read(huxDirectoryLoginSettings *settings, QString *error);
};
