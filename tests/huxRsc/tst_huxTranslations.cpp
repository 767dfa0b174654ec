// The translation tree: the client finds its language file by locale, and the
// translated texts are those of the client's code.

#include "huxResources.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

using Message = QPair<QString, QString>; // context, source text

// the messages of a Qt Linguist source file
QSet<Message> messagesOf(const QString &tsPath)
{
    QSet<Message> messages;
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            messages.insert({ context, xml.readElementText() });
    }
    return messages;
}

const QStringList clientContexts = { QStringLiteral("huxTelvoraClientInitDialog"),
                                     QStringLiteral("huxTelvoraClientController"),
                                     QStringLiteral("huxTelvoraClientWidgetBase") };

} // namespace

class tst_huxTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheFileOfTheLocale_data();
    void findsTheFileOfTheLocale();
    void clientTextsAreTheCodes_data();
    void clientTextsAreTheCodes();
};

void tst_huxTranslations::initTestCase()
{
    huxResources::initialize();
}

void tst_huxTranslations::findsTheFileOfTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation"); // empty: the source text is shown
    const QString dialog = QStringLiteral("huxTelvoraClientInitDialog");
    const QString controller = QStringLiteral("huxTelvoraClientController");
    QTest::newRow("fr_FR") << "fr_FR"
                           << "j5w-fr.qm" << dialog << "Connect"
                           << "Connecter";
    QTest::newRow("fr_CA") << "fr_CA"
                           << "j5w-fr.qm" << dialog << "Host to connect to:"
                           << "Hôte :";
    QTest::newRow("fr_FR session end") << "fr_FR"
                                       << "j5w-fr.qm" << controller << "Session closed"
                                       << "Session fermée";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "j5w-zh.qm" << dialog << "Connect"
                           << "连接";
    QTest::newRow("zh_CN untranslated") << "zh_CN"
                                        << "j5w-zh.qm" << dialog << "Connecting..."
                                        << "";
    QTest::newRow("de_DE") << "de_DE"
                           << "" << dialog << "Connect"
                           << "";
    QTest::newRow("en_US") << "en_US"
                           << "" << dialog << "Connect"
                           << "";
}

// as the client program loads it: folder ":/languages", name "j5w", separator "-"
void tst_huxTranslations::findsTheFileOfTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QTranslator translator;
    const bool loaded = translator.load(QLocale(locale), QStringLiteral("j5w"), QStringLiteral("-"),
                                        QStringLiteral(":/languages"), QStringLiteral(".qm"));
    QCOMPARE(loaded, !file.isEmpty());
    QCOMPARE(translator.filePath().section(QLatin1Char('/'), -1), file);
    QCOMPARE(translator.translate(qPrintable(context), qPrintable(source)), translation);
}

void tst_huxTranslations::clientTextsAreTheCodes_data()
{
    QTest::addColumn<QString>("tsFile");
    QTest::newRow("fr") << QStringLiteral(HUX_RSC_SOURCE_DIR "/languages/j5w-fr.ts");
    QTest::newRow("zh") << QStringLiteral(HUX_RSC_SOURCE_DIR "/languages/j5w-zh.ts");
}

// a source text that the code no longer holds would never be translated
void tst_huxTranslations::clientTextsAreTheCodes()
{
    QFETCH(QString, tsFile);
    QTemporaryDir dir;
    const QString extracted = dir.filePath(QStringLiteral("client.ts"));
    QProcess lupdate;
    lupdate.start(QStringLiteral(HUX_LUPDATE),
                  { QStringLiteral("-silent"), QStringLiteral(HUX_CLIENT_SOURCES_APP),
                    QStringLiteral(HUX_CLIENT_SOURCES_PROGRAM), QStringLiteral("-ts"), extracted });
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);
    const QSet<Message> inCode = messagesOf(extracted);
    QVERIFY(!inCode.isEmpty());

    int clientMessages = 0;
    for (const Message &message : messagesOf(tsFile)) {
        if (!clientContexts.contains(message.first))
            continue;
        ++clientMessages;
        QVERIFY2(inCode.contains(message), qPrintable(message.first + ": " + message.second));
    }
    QVERIFY(clientMessages >= 14);
}

QTEST_GUILESS_MAIN(tst_huxTranslations)
#include "tst_huxTranslations.moc"
