#pragma once

#include "huxcore_export.h"

#include <QObject>
#include <QScopedPointer>

class huxPlugin;
class huxPluginManagerPrivate;
class huxSingletonAccess;

/*!
 * Loads the suite's plug-ins from huxStorage::pluginDirectory().
 *
 * Only files whose base name is on the white list are considered, and only
 * those whose metadata declares HUX_PLUGIN_IID are loaded; each plug-in's
 * initialize() runs once per process. Missing plug-ins are not an error.
 * Plug-ins are never unloaded: factories keep creators that live in them.
 * Call from the main thread.
 */
class HUXCORE_EXPORT huxPluginManager : public QObject
{
    Q_OBJECT
public:
    static huxPluginManager *instance();

    void setWhiteList(const QStringList &baseNames);
    QStringList whiteList() const;
    // with verbose loading, every file looked at and every plug-in that does
    // not load is logged (at debug level)
    void setVerboseLoading(bool verbose);

    // loads the white-listed plug-ins not loaded yet; returns how many are loaded in all
    int initialize();

    QList<huxPlugin *> plugins() const;
    //! Why the white-listed plug-in of that base name is not loaded; empty when it is.
    QString loadError(const QString &baseName) const;

signals:
    void pluginLoaded(huxPlugin *plugin);

private:
    friend class huxSingletonAccess;
    huxPluginManager();
    ~huxPluginManager() override;

    Q_DECLARE_PRIVATE(huxPluginManager)
    QScopedPointer<huxPluginManagerPrivate> d_ptr;
};
