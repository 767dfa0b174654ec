#pragma once

#include "huxcore_export.h"

#include <QString>

/*!
 * Where the suite keeps its files. Each location can be redirected with an
 * environment variable, so that tests and demos never touch a user's files:
 * HUX_SETTINGS_DIR, HUX_DATA_DIR, HUX_LOG_DIR and HUX_PLUGIN_PATH. Without
 * them the XDG locations under the organisation's name are used.
 * HUX_SYSTEM_SETTINGS_DIR names the folder of the shared, read-only
 * settings file on its own (an installed service reads /etc/telvora); it
 * wins over HUX_SETTINGS_DIR, which otherwise puts that file in its
 * sub-folder "system"; without either it is the first XDG_CONFIG_DIRS
 * folder (/etc/xdg) under the organisation's name.
 */
class HUXCORE_EXPORT huxStorage
{
public:
    static QString organizationName();

    // folder of the running program
    static QString appDirPath();
    // per-user data folder (created on demand)
    static QString applicationDataLocation();
    // log folder, created on demand for its owner alone (see
    // huxFileSystemHelper::createPrivateFolder(), which warns when it cannot be)
    static QString logDirectory();
    // folder of the user's own settings file
    static QString settingsDirectory();
    // folder of the read-only settings file shared by every user
    static QString systemSettingsDirectory();
    /*!
     * Folder that the plug-in manager scans: HUX_PLUGIN_PATH; else the
     * installed suite's plug-in folder (lib/telvora/plugins beside the
     * program's bin folder) when there is one; else "plugins" in the
     * program's folder, as in the build tree.
     */
    static QString pluginDirectory();
    /*!
     * The user's runtime folder, for sockets and locks that only the user may
     * reach: XDG_RUNTIME_DIR; without it (a plain shell, a service) a private
     * folder "hux-runtime-<uid>" in the temporary folder, made for the owner
     * alone and never reached through a link (an existing one must be the
     * user's own folder; other users' access to it is taken away). Empty,
     * with a warning saying why, when that folder cannot be had.
     */
    static QString runtimeDirectory();

    // creates the folder and any missing parents; true when it exists afterwards
    static bool mkpath(const QString &path);

private:
    huxStorage() = delete;
};
