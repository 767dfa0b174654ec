#pragma once

#include "huxAbstractObject.h"

#include <QStringList>

// Interface identifier that every plug-in of the suite declares in its
// Q_PLUGIN_METADATA; the plug-in manager loads nothing else.
#define HUX_PLUGIN_IID "com.velquist.j5w"

/*!
 * Base of the plug-in objects that huxPluginManager loads. A plug-in
 * registers what it provides (decoders, processes, ...) in initialize().
 */
class HUXCORE_EXPORT huxPlugin : public huxAbstractObject
{
    Q_OBJECT
public:
    explicit huxPlugin(huxAbstractObject *parent = nullptr);
    ~huxPlugin() override;

public slots:
    // true when the plug-in is ready; called once, after loading
    virtual bool initialize() = 0;
    virtual bool uninitialize();
    virtual QString contact() const;
    virtual QString version() const;
    virtual QStringList authors() const;
    virtual QStringList contributors() const;
    virtual QStringList dependencies() const;
    virtual QStringList tags() const;
    virtual QStringList types() const;
};
