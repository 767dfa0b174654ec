#include "huxStorage.h"

#include "huxFileSystemHelper.h"
#include "huxcoreLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

/*!
 * A folder for the user alone: created with mode 0700 (mkdir never follows a
 * link), or an existing one opened without following a link, checked to be
 * the user's own folder and closed to everybody else. Why not, in words for
 * the log; empty when it is fine.
 */
QString privateFolderProblem(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create it: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR
            ? QStringLiteral("it is a link or no folder")
            : QStringLiteral("cannot open it: %1")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
    QString problem;
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        problem = QStringLiteral("cannot read its owner: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (status.st_uid != ::getuid())
        problem = QStringLiteral("it belongs to another user");
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRWXU) != 0)
        problem = QStringLiteral("others may use it and it cannot be closed to them: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return problem;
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
    // logs name sessions, hosts and users: the folder is its owner's alone
    const QString path = isSet("HUX_LOG_DIR") ? fromEnvironment("HUX_LOG_DIR")
                                              : applicationDataLocation() + QStringLiteral("/logs");
    huxFileSystemHelper::createPrivateFolder(path);
    return path;
}

QString huxStorage::settingsDirectory()
{
    if (isSet("HUX_SETTINGS_DIR"))
        return fromEnvironment("HUX_SETTINGS_DIR");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/') + organizationName();
}

QString huxStorage::systemSettingsDirectory()
{
    // a site's installation keeps its settings file apart from anything the
    // programs write (/etc/telvora, read-only for the service)
    if (isSet("HUX_SYSTEM_SETTINGS_DIR"))
        return fromEnvironment("HUX_SYSTEM_SETTINGS_DIR");
    if (isSet("HUX_SETTINGS_DIR"))
        return fromEnvironment("HUX_SETTINGS_DIR") + QStringLiteral("/system");
    // the first XDG_CONFIG_DIRS entry (the user's own folder comes first in the list)
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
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
    // An installed program finds the suite's plug-in folder below the library
    // folder, by its place relative to the program's folder; in the build
    // tree, which has no such folder, the plug-ins lie beside the programs.
    const QString installed = QDir::cleanPath(appDirPath() + QLatin1Char('/')
                                              + QStringLiteral(HUX_PLUGINDIR_FROM_BINDIR));
    if (QFileInfo(installed).isDir())
        return installed;
    return appDirPath() + QStringLiteral("/plugins");
}

QString huxStorage::runtimeDirectory()
{
    // Qt's own fallback says "XDG_RUNTIME_DIR not set" on every start
    if (isSet("XDG_RUNTIME_DIR"))
        return fromEnvironment("XDG_RUNTIME_DIR");
    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("hux-runtime-%1").arg(::getuid()));
    const QString problem = privateFolderProblem(path);
    if (problem.isEmpty())
        return path;
    qCWarning(lcHuxCore).noquote()
        << QStringLiteral(
               "XDG_RUNTIME_DIR is not set, and the private folder %1 that stands for it cannot be "
               "used: %2")
               .arg(path, problem);
    return QString();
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
