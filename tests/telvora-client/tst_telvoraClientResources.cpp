// The client program loads the resource library that holds its translations,
// style sheet and splash picture.

#include "huxClientResources.h"
#include "huxResourcePaths.h"

#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class tst_telvoraClientResources : public QObject
{
    Q_OBJECT

private slots:
    void missingLibraryIsReported();
    void libraryBesideTheProgramIsLoaded();
};

void tst_telvoraClientResources::missingLibraryIsReported()
{
    QTemporaryDir programDirectory;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("resource library huxRsc not found"));
    QVERIFY(!huxClientResources::load(programDirectory.path()));
    QVERIFY(!QFile::exists(QStringLiteral(":/stylesheets.qss")));
}

void tst_telvoraClientResources::libraryBesideTheProgramIsLoaded()
{
    QVERIFY(huxClientResources::load(QStringLiteral(TELVORA_CLIENT_PROGRAM_DIR)));
    QVERIFY(QFile::exists(QStringLiteral(":/stylesheets.qss")));
    QVERIFY(!QPixmap(splashScreenPixmap).isNull());
    QTranslator translator;
    QVERIFY(translator.load(QLocale(QStringLiteral("fr_FR")), QStringLiteral("j5w"),
                            QStringLiteral("-"), QStringLiteral(":/languages"),
                            QStringLiteral(".qm")));
}

QTEST_MAIN(tst_telvoraClientResources)
#include "tst_telvoraClientResources.moc"
