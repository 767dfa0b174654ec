#pragma once

#include "huxPlugin.h"

#include <QScopedPointer>
#include <QString>
#include <QStringList>

class huxDecoderPluginPrivate;

/*!
 * The plug-in object of a hardware decoder plug-in.
 *
 * It describes the plug-in to the plug-in manager and, in initialize(),
 * registers the plug-in's decoder in huxAbstractVideoDecoderFactory. A
 * decoder plug-in derives from it, declares its Q_PLUGIN_METADATA and hands
 * its description to the constructor:
 *
 *     class myDecoderPlugin : public huxDecoderPlugin
 *     {
 *         Q_OBJECT
 *         Q_PLUGIN_METADATA(IID HUX_PLUGIN_IID FILE "myDecoderPlugin.json")
 *     public:
 *         explicit myDecoderPlugin(huxAbstractObject *parent = nullptr);
 *     };
 *
 * Registration happens once per process: a second initialize() finds the
 * factory key taken, logs "Unable to register <decoder> type" and still
 * reports the plug-in as loaded.
 */
class huxDecoderPlugin : public huxPlugin
{
    Q_OBJECT
public:
    struct Description
    {
        QString identifier; //!< also the plug-in's name
        QString description;
        QString version; //!< empty: the base's
        QStringList dependencies;
        QStringList tags;
        QStringList types;
        QString decoderName; //!< named in the warning when the factory refuses the decoder
        bool (*registerDecoder)(); //!< false when the factory key is taken already
    };

    ~huxDecoderPlugin() override;

public slots:
    QString description() const override;
    QString identifier() const override;
    QString name() const override;
    bool initialize() override;
    bool uninitialize() override;
    QString version() const override;
    QStringList dependencies() const override;
    QStringList tags() const override;
    QStringList types() const override;

protected:
    explicit huxDecoderPlugin(const Description &description, huxAbstractObject *parent = nullptr);

private:
    Q_DECLARE_PRIVATE(huxDecoderPlugin)
    QScopedPointer<huxDecoderPluginPrivate> d_ptr;
};
