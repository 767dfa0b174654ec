#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoderFactory.h"
#include "huxPlugin.h"
#include "huxPluginManager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace decoderPluginTest;

namespace {

huxPlugin *loadedPlugin(const QString &identifier)
{
    const QList<huxPlugin *> plugins = huxPluginManager::instance()->plugins();
    for (huxPlugin *plugin : plugins) {
        if (plugin->identifier() == identifier)
            return plugin;
    }
    return nullptr;
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// The two decoder plug-ins as the client program loads them: by base name
// from the white list, through the plug-in manager, into the decoder factory.
class tst_decoderPluginLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsWhiteListedPlugins();
    void describesPlugin_data();
    void describesPlugin();
    void createsDecodersByFactoryKey();
    void registersOnceWhenLoadedTwice_data();
    void registersOnceWhenLoadedTwice();
};

void tst_decoderPluginLoading::initTestCase()
{
    qputenv("HUX_PLUGIN_PATH", qPrintable(QFileInfo(pluginFilePath("quickSyncDecoder")).path()));
}

void tst_decoderPluginLoading::loadsWhiteListedPlugins()
{
    huxPluginManager *manager = huxPluginManager::instance();
    huxAbstractVideoDecoderFactory *factory = huxAbstractVideoDecoderFactory::instance();

    manager->setWhiteList({});
    QCOMPARE(manager->initialize(), 0);
    QVERIFY(factory->creators().isEmpty());

    manager->setWhiteList({ "quickSyncDecoder" });
    QCOMPARE(manager->initialize(), 1);
    QCOMPARE(factory->creators(), QList<QString> { "quickSyncDecoder" });

    manager->setWhiteList({ "quickSyncDecoder", "cuvidFrameDecoder" });
    QCOMPARE(manager->initialize(), 2);
    QCOMPARE(sorted(factory->creators()), QStringList({ "cudaVideoDecoder", "quickSyncDecoder" }));
}

void tst_decoderPluginLoading::describesPlugin_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("dependencies");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("types");

    QTest::newRow("Quick Sync") << "quickSyncDecoder"
                                << "quickSyncDecoderPlugin"
                                << "h264 video decoding using Intel Media SDK"
                                << QStringList { "Intel Media SDK version 1.19" }
                                << QStringList { "intel", "video", "decoder" }
                                << QStringList { "quickSyncDecoder" };
    QTest::newRow("CUVID") << "cuvidFrameDecoder"
                           << "cuvidFrameDecoderPlugin"
                           << "h264 video decoding using NVIDIA CUVID"
                           << QStringList { "Cuda version 7050" }
                           << QStringList { "nvidia", "cuda", "video", "decoder" }
                           << QStringList { "cuvidFrameDecoder" };
}

void tst_decoderPluginLoading::describesPlugin()
{
    QFETCH(QString, baseName);
    QFETCH(QString, identifier);
    QFETCH(QString, description);
    QFETCH(QStringList, dependencies);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, types);

    // the metadata, read without loading the library
    const QJsonObject metaData = QPluginLoader(pluginFilePath(baseName)).metaData();
    QCOMPARE(metaData.value("IID").toString(), QStringLiteral("com.velquist.j5w"));
    QCOMPARE(metaData.value("className").toString(), identifier);
    QCOMPARE(metaData.value("MetaData").toObject().value("Keys").toArray(),
             QJsonArray { identifier });

    huxPlugin *plugin = loadedPlugin(identifier);
    QVERIFY(plugin);
    QCOMPARE(plugin->metaObject()->className(), qPrintable(identifier));
    QVERIFY(plugin->parent() == nullptr);
    QCOMPARE(plugin->name(), identifier);
    QCOMPARE(plugin->description(), description);
    QCOMPARE(plugin->dependencies(), dependencies);
    QCOMPARE(plugin->tags(), tags);
    QCOMPARE(plugin->types(), types);
    QVERIFY(!plugin->version().isEmpty());
    QVERIFY(plugin->uninitialize());
}

void tst_decoderPluginLoading::createsDecodersByFactoryKey()
{
    huxAbstractVideoDecoderFactory *factory = huxAbstractVideoDecoderFactory::instance();
    const std::unique_ptr<huxAbstractVideoDecoder> quickSync(factory->create("quickSyncDecoder"));
    const std::unique_ptr<huxAbstractVideoDecoder> cuvid(factory->create("cudaVideoDecoder"));
    QVERIFY(quickSync && cuvid);
    QCOMPARE(quickSync->metaObject()->className(), "quickSyncDecoder");
    QCOMPARE(quickSync->objectName(), QStringLiteral("quickSyncDecoder0"));
    QCOMPARE(cuvid->metaObject()->className(), "cuvidFrameDecoder");
    QCOMPARE(cuvid->objectName(), QStringLiteral("cuvidFrameDecoder1"));
    QVERIFY(quickSync->parent() == nullptr && cuvid->parent() == nullptr);
    // the CUVID decoder's type name is not its key
    QVERIFY(!factory->create("cuvidFrameDecoder"));
}

void tst_decoderPluginLoading::registersOnceWhenLoadedTwice_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("warning");

    QTest::newRow("Quick Sync") << "quickSyncDecoder"
                                << "quickSyncDecoderPlugin"
                                << "quickSyncDecoder"
                                << "Unable to register quickSyncDecoder type";
    QTest::newRow("CUVID") << "cuvidFrameDecoder"
                           << "cuvidFrameDecoderPlugin"
                           << "cudaVideoDecoder"
                           << "Unable to register cuvidFrameDecoder type";
}

void tst_decoderPluginLoading::registersOnceWhenLoadedTwice()
{
    QFETCH(QString, baseName);
    QFETCH(QString, identifier);
    QFETCH(QString, key);
    QFETCH(QString, warning);

    // a second load of the file gives the process's one plug-in object
    QPluginLoader loader(pluginFilePath(baseName));
    auto *plugin = qobject_cast<huxPlugin *>(loader.instance());
    QVERIFY(plugin);
    QCOMPARE(plugin, loadedPlugin(identifier));

    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QVERIFY(plugin->initialize()); // still counts as loaded
    huxAbstractVideoDecoderFactory *factory = huxAbstractVideoDecoderFactory::instance();
    QCOMPARE(factory->creators().count(key), 1);
    QCOMPARE(factory->creators().size(), 2);
}

QTEST_GUILESS_MAIN(tst_decoderPluginLoading)
#include "tst_decoderPluginLoading.moc"
