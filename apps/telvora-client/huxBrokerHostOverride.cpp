#include "huxBrokerHostOverride.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char FileName[] = "Velquist/Telvora-Streaming.conf";
const char Key[] = "brokerHost";

} // namespace

QString huxBrokerHostOverride::filePath()
{
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &folder : folders) {
        if (folder == userFolder)
            continue; // the machine's setting, not the user's
        const QString path = QDir(folder).filePath(QLatin1String(FileName));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString huxBrokerHostOverride::value()
{
    const QString path = filePath();
    if (path.isEmpty())
        return QString();
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(QLatin1String(Key)).toString().trimmed();
}
