// The resource library registers its trees while it is loaded: the test
// loads and unloads it at run time, as the workstation host does.

#include "huxResources.h"

#include <QFile>
#include <QLibrary>
#include <QtTest>

namespace {

// one file of each tree
const QStringList treeProbes = {
    QStringLiteral(":/stylesheets.qss"),     QStringLiteral(":/pixmapsWbq/70/workstation_quit.png"),
    QStringLiteral(":/languages/j5w-fr.qm"), QStringLiteral(":/qml/scripts/constants.js"),
    QStringLiteral(":/web/loginDialog.css"),
};

QStringList resolvingProbes()
{
    QStringList found;
    for (const QString &path : treeProbes) {
        if (QFile::exists(path))
            found << path;
    }
    return found;
}

} // namespace

class tst_huxResources : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void treesFollowTheLibrary();
    void initializeTwiceChangesNothing();
    void treesHoldTheSourceContent_data();
    void treesHoldTheSourceContent();

private:
    void initializeThroughTheLibrary();

    QLibrary m_library { QStringLiteral(HUX_RSC_LIBRARY) };
};

void tst_huxResources::init()
{
    QVERIFY2(resolvingProbes().isEmpty(), "trees registered before the library is loaded");
}

void tst_huxResources::cleanup()
{
    if (m_library.isLoaded())
        QVERIFY(m_library.unload());
    QCOMPARE(resolvingProbes(), QStringList());
}

void tst_huxResources::initializeThroughTheLibrary()
{
    // the exported function, under its C++ name on this platform
    using Initialize = decltype(&huxResources::initialize);
    const auto initialize =
        reinterpret_cast<Initialize>(m_library.resolve("_ZN12huxResources10initializeEv"));
    QVERIFY2(initialize, qPrintable(m_library.errorString()));
    initialize();
}

void tst_huxResources::treesFollowTheLibrary()
{
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    QCOMPARE(resolvingProbes(), treeProbes);

    QVERIFY(m_library.unload());
    QCOMPARE(resolvingProbes(), QStringList());

    // a second load registers them again
    QVERIFY(m_library.load());
    QCOMPARE(resolvingProbes(), treeProbes);
}

void tst_huxResources::initializeTwiceChangesNothing()
{
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    initializeThroughTheLibrary();
    initializeThroughTheLibrary();
    QCOMPARE(resolvingProbes(), treeProbes);
    // one registration per tree: unloading removes every one (cleanup checks)
}

void tst_huxResources::treesHoldTheSourceContent_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("source");
    const QString sources = QStringLiteral(HUX_RSC_SOURCE_DIR);
    QTest::newRow("style sheet") << ":/qmenu.qss" << sources + "/stylesheets/qmenu.qss";
    QTest::newRow("script") << ":/qml/scripts/constants.js"
                            << sources + "/qml/scripts/constants.js";
    QTest::newRow("page") << ":/web/loginDialogError.html"
                          << sources + "/web/loginDialogError.html";
    QTest::newRow("page style") << ":/web/loginDialog.css" << sources + "/web/loginDialog.css";
}

// compressed or not, a reader sees the file as it was written
void tst_huxResources::treesHoldTheSourceContent()
{
    QFETCH(QString, resource);
    QFETCH(QString, source);
    QVERIFY(m_library.load());
    QFile stored(resource);
    QFile original(source);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), original.readAll());
}

QTEST_GUILESS_MAIN(tst_huxResources)
#include "tst_huxResources.moc"
