#include "huxAbstractVideoDecoderFactory.h"
#include "huxPlugin.h"
#include "nullVideoDecoder.h"

// A plug-in that provides one decoder, as the hardware decoder plug-ins do.

class pluginTestDecoder : public nullVideoDecoder
{
    Q_OBJECT
public:
    static huxAbstractVideoDecoder *create() { return new pluginTestDecoder; }
};

class huxTestDecoderPlugin : public huxPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HUX_PLUGIN_IID)
public:
    QString identifier() const override { return QStringLiteral("huxTestDecoderPlugin"); }
    bool initialize() override
    {
        return huxAbstractVideoDecoderFactory::instance()->registerDecoderType(
            QStringLiteral("pluginTestDecoder"), &pluginTestDecoder::create);
    }
};

#include "huxTestDecoderPlugin.moc"
