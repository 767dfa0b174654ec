#include "decoderPluginTest.h"

#include "codecTestSupport.h"
#include "huxAbstractVideoDecoderFactory.h"
#include "huxPlugin.h"
#include "huxPluginManager.h"

namespace decoderPluginTest {

QString pluginFilePath(const QString &baseName)
{
    return QStringLiteral(HUX_DECODER_PLUGIN_DIR "/%1.so").arg(baseName);
}

bool loadPlugin(const QString &baseName)
{
    qputenv("HUX_PLUGIN_PATH", HUX_DECODER_PLUGIN_DIR);
    huxPluginManager *manager = huxPluginManager::instance();
    QStringList whiteList = manager->whiteList();
    if (!whiteList.contains(baseName))
        whiteList.append(baseName);
    manager->setWhiteList(whiteList);
    manager->initialize();
    for (const huxPlugin *plugin : manager->plugins()) {
        if (plugin->identifier() == baseName + QStringLiteral("Plugin"))
            return true;
    }
    return false;
}

huxAbstractVideoDecoder *createDecoder(const QString &key)
{
    return huxAbstractVideoDecoderFactory::instance()->create(key);
}

QByteArray copyOutput(const huxAbstractVideoDecoder &decoder)
{
    const QSize size = decoder.outputSize();
    if (size.width() <= 0 || size.height() <= 0)
        return QByteArray();
    QByteArray bytes(size.width() * size.height() * 4, '\0');
    if (!decoder.copyOutputBGRA(reinterpret_cast<unsigned char *>(bytes.data())))
        return QByteArray();
    return bytes;
}

QImage outputImage(const QByteArray &bgra, const QSize &outputSize)
{
    if (bgra.size() != outputSize.width() * outputSize.height() * 4)
        return QImage();
    return QImage(reinterpret_cast<const uchar *>(bgra.constData()), outputSize.width(),
                  outputSize.height(), QImage::Format_ARGB32)
        .copy();
}

double visiblePsnr(const QImage &picture, const QImage &reference)
{
    if (picture.width() < reference.width() || picture.height() < reference.height())
        return 0.;
    return codecTest::psnr(picture.copy(QRect(QPoint(0, 0), reference.size())), reference);
}

} // namespace decoderPluginTest
