#include "huxAbstractVideoDecoderFactory.h"
#include "huxPluginManager.h"

#include <QtTest>

#include <memory>

// A decoder plug-in built beside this test registers in the decoder factory
// when the plug-in manager loads it.
class tst_huxAbstractVideoDecoderFactoryPlugin : public QObject
{
    Q_OBJECT
private slots:
    void pluginRegistersDecoder();
};

void tst_huxAbstractVideoDecoderFactoryPlugin::pluginRegistersDecoder()
{
    qputenv("HUX_PLUGIN_PATH", TEST_PLUGIN_DIR);
    huxAbstractVideoDecoderFactory *factory = huxAbstractVideoDecoderFactory::instance();
    QVERIFY(!factory->creators().contains("pluginTestDecoder"));

    huxPluginManager::instance()->setWhiteList({ "huxTestDecoderPlugin" });
    QCOMPARE(huxPluginManager::instance()->initialize(), 1);
    QCOMPARE(factory->creators(), QList<QString> { "pluginTestDecoder" });

    const std::unique_ptr<huxAbstractVideoDecoder> decoder(factory->create("pluginTestDecoder"));
    QVERIFY(decoder);
    QCOMPARE(decoder->metaObject()->className(), "pluginTestDecoder");
    QCOMPARE(decoder->objectName(), QStringLiteral("pluginTestDecoder0"));
}

QTEST_GUILESS_MAIN(tst_huxAbstractVideoDecoderFactoryPlugin)
#include "tst_huxAbstractVideoDecoderFactoryPlugin.moc"
