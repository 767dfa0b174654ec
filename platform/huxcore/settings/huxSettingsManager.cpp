#include "huxSettingsManager.h"

#include "huxFactorySingleton.h"
#include "huxFileSystemHelper.h"
#include "huxStorage.h"
#include "huxVeltaptouchSettings.h"
#include "huxcoreLogging.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <memory>

#include <sys/stat.h>

using huxSettings::Setting;

class huxSettingsManagerPrivate
{
public:
    // the stored value of the most specific level at or above 'from', or invalid
    QVariant storedValue(const Setting &setting, Setting::eLevel from) const;
    QVariant effectiveValue(const Setting &setting, bool useDefault) const;
    // The user's file, before its first write: made for its owner alone in
    // a folder of the owner's alone; false when that cannot be.
    bool prepareUserFile();

    mutable QMutex mutex;
    std::unique_ptr<QSettings> user;
    // a link, or a file of another user, at the user's file: never read nor written
    bool userFileRefused = false;
    bool userFilePrepared = false;
    std::unique_ptr<QSettings> system; // read-only; null when there is no shared level
    Setting::eLevel targetLevel = Setting::UserLevel;
};

// A text written by hand without quotes comes out of an INI file as a list
// when it holds a comma ("db1,db2", "/srv/site,b/ca.pem"): it is one text all
// the same. QSettings drops the spaces around each comma.
static QString textOf(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

static QVariant convertedLike(QVariant value, const QVariant &model)
{
    if (value.userType() == QMetaType::QStringList && model.userType() == QMetaType::QString)
        return textOf(value);
    // INI files give strings back for numbers and booleans; hand out the
    // type the setting's default has
    if (value.isValid() && model.isValid() && value.userType() != model.userType()) {
        QVariant converted = value;
        if (converted.convert(model.userType()))
            return converted;
        qCWarning(lcHuxCore) << "Stored value" << value << "does not convert to" << model.typeName()
                             << "- using the default";
        return model;
    }
    return value;
}

QVariant huxSettingsManagerPrivate::storedValue(const Setting &setting, Setting::eLevel from) const
{
    const Setting::eLevel lowest = std::max(from, setting.level());
    if (lowest <= Setting::UserLevel && !userFileRefused && user->contains(setting.path()))
        return user->value(setting.path());
    if (lowest <= Setting::SystemLevel && system && system->contains(setting.path()))
        return system->value(setting.path());
    return QVariant();
}

QVariant huxSettingsManagerPrivate::effectiveValue(const Setting &setting, bool useDefault) const
{
    const QVariant stored = storedValue(setting, targetLevel);
    if (!stored.isValid())
        return useDefault ? setting.defaultValue() : QVariant();
    return convertedLike(stored, setting.defaultValue());
}

bool huxSettingsManagerPrivate::prepareUserFile()
{
    if (userFileRefused || userFilePrepared)
        return !userFileRefused;
    // The settings may hold passwords. The file is written by replacing it
    // with a new one, which takes the permissions of the file it replaces.
    QFile probe;
    userFilePrepared =
        huxFileSystemHelper::createPrivateFolder(QFileInfo(user->fileName()).absolutePath())
        && huxFileSystemHelper::openPrivateFile(user->fileName(), &probe, QIODevice::WriteOnly);
    return userFilePrepared;
}

namespace {
huxSettingsManager *makeStandardManager()
{
    const QString fileName = QStringLiteral("/settings.ini");
    return new huxSettingsManager(huxStorage::settingsDirectory() + fileName,
                                  huxStorage::systemSettingsDirectory() + fileName);
}

// its signal reaches receivers through the application's event loop, and
// deleting it with the application writes the user's file one last time
huxFactorySingleton<huxSettingsManager, huxSingleton::Thread::Application,
                    huxSingleton::Lifetime::Application>
    singleton(&makeStandardManager);
} // namespace

huxSettingsManager *huxSettingsManager::instance()
{
    return singleton.instance();
}

huxSettingsManager::huxSettingsManager(const QString &userFile, const QString &systemFile,
                                       QObject *parent)
    : QObject(parent)
    , d_ptr(new huxSettingsManagerPrivate)
{
    Q_D(huxSettingsManager);
    // stored value classes must be known before the first file is read
    huxSettings::Veltaptouch::registerMetaTypes();
    d->user = std::make_unique<QSettings>(userFile, QSettings::IniFormat);
    // An existing file is read only when it is the user's own regular file,
    // reached without a link; one that others may read is closed to them.
    struct stat status = {};
    if (::lstat(QFile::encodeName(userFile).constData(), &status) == 0) {
        QFile probe;
        d->userFileRefused =
            !huxFileSystemHelper::openPrivateFile(userFile, &probe, QIODevice::ReadOnly);
    }
    if (!systemFile.isEmpty())
        d->system = std::make_unique<QSettings>(systemFile, QSettings::IniFormat);
}

huxSettingsManager::~huxSettingsManager()
{
    Q_D(huxSettingsManager);
    QMutexLocker locker(&d->mutex);
    if (!d->userFileRefused)
        d->user->sync();
}

QVariant huxSettingsManager::value(const Setting &setting, bool useDefault) const
{
    Q_D(const huxSettingsManager);
    QMutexLocker locker(&d->mutex);
    return d->effectiveValue(setting, useDefault);
}

int huxSettingsManager::valueAsInt(const Setting &setting, bool useDefault) const
{
    return value(setting, useDefault).toInt();
}

QString huxSettingsManager::valueAsString(const Setting &setting, bool useDefault) const
{
    Q_D(const huxSettingsManager);
    QMutexLocker locker(&d->mutex);
    // the text as stored, not converted to the default's type: a caller that
    // checks a number sees what the file says
    const QVariant stored = d->storedValue(setting, d->targetLevel);
    if (stored.isValid())
        return textOf(stored);
    return useDefault ? textOf(setting.defaultValue()) : QString();
}

bool huxSettingsManager::valueAsBool(const Setting &setting, bool useDefault) const
{
    return value(setting, useDefault).toBool();
}

bool huxSettingsManager::setValue(const Setting &setting, const QVariant &value, bool notify)
{
    Q_D(huxSettingsManager);
    QVariant newValue;
    {
        QMutexLocker locker(&d->mutex);
        if (d->targetLevel != Setting::UserLevel) {
            qCWarning(lcHuxCore) << "Cannot write" << setting.path()
                                 << ": the target level is read-only";
            return false;
        }
        if (setting.level() > Setting::UserLevel) {
            qCWarning(lcHuxCore) << "Cannot write" << setting.path() << "at the user level";
            return false;
        }
        if (!d->prepareUserFile()) {
            qCWarning(lcHuxCore) << "Cannot write" << setting.path() << ": the settings file"
                                 << d->user->fileName() << "is not used";
            return false;
        }
        const QVariant oldValue = d->effectiveValue(setting, true);
        d->user->setValue(setting.path(), value);
        d->user->sync();
        if (d->user->status() != QSettings::NoError) {
            qCWarning(lcHuxCore) << "Cannot write the settings file" << d->user->fileName();
            return false;
        }
        newValue = d->effectiveValue(setting, true);
        if (newValue == oldValue)
            return true;
    }
    if (notify)
        emit settingsChanged(setting.section(), setting.key(), newValue);
    return true;
}

void huxSettingsManager::setTargetLevel(Setting::eLevel level)
{
    Q_D(huxSettingsManager);
    QMutexLocker locker(&d->mutex);
    d->targetLevel = level;
}

Setting::eLevel huxSettingsManager::targetLevel() const
{
    Q_D(const huxSettingsManager);
    QMutexLocker locker(&d->mutex);
    return d->targetLevel;
}

QString huxSettingsManager::fileName(Setting::eLevel level) const
{
    Q_D(const huxSettingsManager);
    QMutexLocker locker(&d->mutex);
    if (level == Setting::UserLevel)
        return d->user->fileName();
    return d->system ? d->system->fileName() : QString();
}
