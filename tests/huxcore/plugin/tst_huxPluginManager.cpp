#include "huxAbstractProcessFactory.h"
#include "huxPlugin.h"
#include "huxPluginManager.h"

#include <QRegularExpression>
#include <QTest>

class tst_huxPluginManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loadsOnlyWhiteListedPluginsOfThisSuite();
};

void tst_huxPluginManager::initTestCase()
{
    qputenv("HUX_PLUGIN_PATH", HUX_TEST_PLUGIN_DIR);
}

void tst_huxPluginManager::loadsOnlyWhiteListedPluginsOfThisSuite()
{
    huxPluginManager *manager = huxPluginManager::instance();
    manager->setVerboseLoading(false);

    // not on the list: nothing loads
    QCOMPARE(manager->initialize(), 0);
    QVERIFY(!huxAbstractProcessFactory::instance()->isRegistered(
        QStringLiteral("huxTestPluginProcess")));

    // on the list, but the wrong interface; a missing name is no error
    manager->setWhiteList({ QStringLiteral("foreignTestPlugin"), QStringLiteral("missingPlugin") });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a plug-in of this suite"));
    QCOMPARE(manager->initialize(), 0);

    manager->setWhiteList({ QStringLiteral("foreignTestPlugin"), QStringLiteral("huxTestPlugin") });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a plug-in of this suite"));
    QCOMPARE(manager->initialize(), 1);
    QCOMPARE(manager->plugins().size(), 1);
    huxPlugin *plugin = manager->plugins().first();
    QCOMPARE(plugin->identifier(), QStringLiteral("huxTestPlugin"));
    QVERIFY(huxAbstractProcessFactory::instance()->isRegistered(
        QStringLiteral("huxTestPluginProcess")));

    // a second pass initializes nothing twice
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a plug-in of this suite"));
    QCOMPARE(manager->initialize(), 1);
    QCOMPARE(plugin->property("initializeCount").toInt(), 1);
}

QTEST_GUILESS_MAIN(tst_huxPluginManager)
#include "tst_huxPluginManager.moc"
