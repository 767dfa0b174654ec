#include "huxStorage.h"

#include "huxcoreLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString fromEnvironment(const char *name)
{
    return QDir::cleanPath(qEnvironmentVariable(name));
}

bool isSet(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

QString createdFolder(const QString &path)
{
    huxStorage::mkpath(path);
    return path;
}
} // namespace

QString huxStorage::organizationName()
{
    return QStringLiteral("Velquist");
}

QString huxStorage::appDirPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // before the application object exists, ask the kernel
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString huxStorage::applicationDataLocation()
{
    if (isSet("HUX_DATA_DIR"))
        return createdFolder(fromEnvironment("HUX_DATA_DIR"));
    return createdFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QLatin1Char('/') + organizationName());
}

QString huxStorage::logDirectory()
{
    if (isSet("HUX_LOG_DIR"))
        return createdFolder(fromEnvironment("HUX_LOG_DIR"));
    return createdFolder(applicationDataLocation() + QStringLiteral("/logs"));
}

QString huxStorage::settingsDirectory()
{
    if (isSet("HUX_SETTINGS_DIR"))
        return fromEnvironment("HUX_SETTINGS_DIR");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + organizationName();
}

QString huxStorage::systemSettingsDirectory()
{
    if (isSet("HUX_SETTINGS_DIR"))
        return fromEnvironment("HUX_SETTINGS_DIR") + QStringLiteral("/system");
    // the first XDG_CONFIG_DIRS entry (the user's own folder comes first in the list)
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &folder : folders) {
        if (folder != userFolder)
            return folder + QLatin1Char('/') + organizationName();
    }
    return QStringLiteral("/etc/xdg/") + organizationName();
}

QString huxStorage::pluginDirectory()
{
    if (isSet("HUX_PLUGIN_PATH"))
        return fromEnvironment("HUX_PLUGIN_PATH");
    return appDirPath() + QStringLiteral("/plugins");
}

bool huxStorage::mkpath(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (QDir().mkpath(path))
        return true;
    qCWarning(lcHuxCore) << "Cannot create folder" << path;
    return false;
}
