#include "decoderPluginTest.h"

#include "huxAbstractVideoDecoderFactory.h"
#include "huxPlugin.h"
#include "huxPluginManager.h"
#include "huxTestPictures.h"

using namespace testSupport;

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

QImage currentPicture(const huxAbstractVideoDecoder &decoder)
{
    return outputImage(copyOutput(decoder), decoder.outputSize());
}

QString describe(int accessUnit, double quality)
{
    return QStringLiteral("access unit %1: %2 dB").arg(accessUnit).arg(quality);
}

double visiblePsnr(const QImage &picture, const QImage &reference)
{
    if (picture.width() < reference.width() || picture.height() < reference.height())
        return 0.;
    return testSupport::psnr(picture.copy(QRect(QPoint(0, 0), reference.size())), reference);
}

bool makeCommonStreams(const huxH264TestStreamMaker &maker, const QStringList &mainOptions,
                       QMap<QString, huxH264TestStream> *streams)
{
    const QStringList baseline { "-preset", "ultrafast", "-profile:v", "baseline" };
    return maker.make("baseline", QSize(320, 240), 12, baseline, &(*streams)["baseline"])
        && maker.make("main", QSize(320, 240), 12,
                      QStringList { "-preset", "veryfast", "-profile:v", "main" } + mainOptions,
                      &(*streams)["main"])
        && maker.make("hd", QSize(1920, 1080), 3, baseline, &(*streams)["hd"])
        // noise in the luma makes a key frame of more than 1 MiB
        && maker.make("large", QSize(1920, 1080), 2, baseline + QStringList { "-qp", "1" },
                      &(*streams)["large"],
                      "nullsrc=size=1920x1080:rate=25,format=yuv420p,"
                      "geq=lum='random(1)*255':cb=128:cr=128");
}

} // namespace decoderPluginTest
