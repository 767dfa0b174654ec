#include "huxAbstractVideoDecoderFactory.h"
#include "huxPlugin.h"
#include "nullVideoDecoder.h"

// A plug-in that provides one decoder, as the hardware decoder plug-ins do.

class pluginTestDecoder : public codecTest::nullVideoDecoder
{
    Q_OBJECT
public:
    static huxAbstractVideoDecoder *create() { return new pluginTestDecoder; }
};

class tstCodecDecoderPlugin : public huxPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HUX_PLUGIN_IID)
public:
    QString identifier() const override { return QStringLiteral("tstCodecDecoderPlugin"); }
    bool initialize() override
    {
        return huxAbstractVideoDecoderFactory::instance()->registerDecoderType(
            QStringLiteral("pluginTestDecoder"), &pluginTestDecoder::create);
    }
};

#include "tstCodecDecoderPlugin.moc"
