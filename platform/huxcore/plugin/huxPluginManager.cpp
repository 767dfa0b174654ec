#include "huxPluginManager.h"

#include "huxFactorySingleton.h"
#include "huxPlugin.h"
#include "huxStorage.h"
#include "huxcoreLogging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

class huxPluginManagerPrivate
{
public:
    bool load(const QFileInfo &file);

    QStringList whiteList;
    bool verbose = false;
    QHash<QString, huxPlugin *> loaded; // by file base name
    QHash<QString, QString> loadErrors; // by file base name
    QList<huxPlugin *> order;
};

bool huxPluginManagerPrivate::load(const QFileInfo &file)
{
    QPluginLoader loader(file.absoluteFilePath());
    // the metadata is read without loading the library
    const QString iid = loader.metaData().value(QStringLiteral("IID")).toString();
    if (iid != QLatin1String(HUX_PLUGIN_IID)) {
        qCWarning(lcHuxCore) << "Not loading" << file.absoluteFilePath()
                             << ": it is not a plug-in of this suite (interface" << iid << ')';
        loadErrors.insert(
            file.completeBaseName(),
            QStringLiteral("%1 is not a plug-in of this suite").arg(file.absoluteFilePath()));
        return false;
    }
    QObject *instance = loader.instance();
    if (!instance) {
        // Mostly a library the plug-in needs is absent (a vendor runtime on a
        // machine without that hardware): normal there, and only a problem
        // for a program that asks for the plug-in, which then says so
        // (loadError()): said at start only when asked for.
        if (verbose)
            qCDebug(lcHuxCore) << "Plug-in" << file.completeBaseName()
                               << "not loaded:" << loader.errorString();
        loadErrors.insert(file.completeBaseName(), loader.errorString());
        return false;
    }
    huxPlugin *plugin = qobject_cast<huxPlugin *>(instance);
    if (!plugin) {
        qCWarning(lcHuxCore) << "Cannot load plug-in" << file.absoluteFilePath()
                             << ": no plug-in object";
        loadErrors.insert(
            file.completeBaseName(),
            QStringLiteral("%1 holds no plug-in object").arg(file.absoluteFilePath()));
        return false;
    }
    if (!plugin->initialize()) {
        qCWarning(lcHuxCore) << "Plug-in" << file.completeBaseName() << "failed to initialize";
        loader.unload();
        loadErrors.insert(file.completeBaseName(),
                          QStringLiteral("%1 failed to initialise").arg(file.absoluteFilePath()));
        return false;
    }
    loadErrors.remove(file.completeBaseName());
    loaded.insert(file.completeBaseName(), plugin);
    order.append(plugin);
    qCInfo(lcHuxCore) << "Loaded plug-in" << file.completeBaseName() << plugin->version();
    return true;
}

namespace {
// plug-ins are loaded from the main thread, to which the manager belongs; it
// stays until the library unloads, since factories keep creators from its plug-ins
huxFactorySingleton<huxPluginManager, huxSingleton::Thread::Application> singleton;
} // namespace

huxPluginManager *huxPluginManager::instance()
{
    return singleton.instance();
}

huxPluginManager::huxPluginManager()
    : d_ptr(new huxPluginManagerPrivate)
{ }

huxPluginManager::~huxPluginManager() = default;

void huxPluginManager::setWhiteList(const QStringList &baseNames)
{
    Q_D(huxPluginManager);
    d->whiteList = baseNames;
}

QStringList huxPluginManager::whiteList() const
{
    Q_D(const huxPluginManager);
    return d->whiteList;
}

void huxPluginManager::setVerboseLoading(bool verbose)
{
    Q_D(huxPluginManager);
    d->verbose = verbose;
}

int huxPluginManager::initialize()
{
    Q_D(huxPluginManager);
    const QDir folder(huxStorage::pluginDirectory());
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString baseName = file.completeBaseName();
        if (!QLibrary::isLibrary(file.fileName()) || !d->whiteList.contains(baseName)) {
            if (d->verbose)
                qCDebug(lcHuxCore) << "Skipping" << file.absoluteFilePath();
            continue;
        }
        if (d->loaded.contains(baseName))
            continue;
        if (d->load(file))
            emit pluginLoaded(d->loaded.value(baseName));
    }
    return d->loaded.size();
}

QList<huxPlugin *> huxPluginManager::plugins() const
{
    Q_D(const huxPluginManager);
    return d->order;
}

QString huxPluginManager::loadError(const QString &baseName) const
{
    Q_D(const huxPluginManager);
    if (d->loaded.contains(baseName))
        return QString();
    return d->loadErrors.value(
        baseName,
        QStringLiteral("no plug-in %1 in %2").arg(baseName, huxStorage::pluginDirectory()));
}
