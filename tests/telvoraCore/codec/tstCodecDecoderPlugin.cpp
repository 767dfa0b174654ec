#include "huxAbstractVideoDecoderFactory.h"
#include "huxPlugin.h"

// A plug-in that provides one decoder, as the hardware decoder plug-ins do.

class pluginTestDecoder : public huxAbstractVideoDecoder
{
    Q_OBJECT
public:
    static huxAbstractVideoDecoder *create() { return new pluginTestDecoder; }
    bool initialize(const QSize &) override { return true; }
    bool isInitialized() const override { return true; }
    void setInput(const QByteArray &, qint64) override { }
    int update() override { return 1; }
    QImage imageOutput() const override { return QImage(); }
    QSize outputSize() const override { return QSize(); }
    QSize frameSize() const override { return QSize(); }
    bool renderOutputToTexture(unsigned int) override { return false; }
    bool copyOutputBGRA(unsigned char *) const override { return false; }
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
