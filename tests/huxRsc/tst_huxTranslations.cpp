// The translation tree: the client finds its language file by locale, the
// translated texts are those of the client's code, and every text of the QML
// panels is translated under the context Qt looks it up in.

#include "huxResources.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

using Message = QPair<QString, QString>; // context, source text

struct TsEntry
{
    Message message;
    QString type; // of the translation: empty when finished, "unfinished", "vanished", ...
};

// the entries of a Qt Linguist source file
QList<TsEntry> entriesOf(const QString &tsPath)
{
    QList<TsEntry> entries;
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            entries.append({ { context, xml.readElementText() }, QString() });
        } else if (xml.name() == QLatin1String("translation") && !entries.isEmpty()) {
            entries.last().type = xml.attributes().value(QLatin1String("type")).toString();
            xml.skipCurrentElement();
        }
    }
    return entries;
}

QSet<Message> messagesOf(const QString &tsPath)
{
    QSet<Message> messages;
    for (const TsEntry &entry : entriesOf(tsPath))
        messages.insert(entry.message);
    return messages;
}

// lupdate over the source folders into tsPath (which it creates or updates);
// an empty text on success, else what went wrong
QString runLupdate(const QStringList &sources, const QString &tsPath)
{
    QProcess lupdate;
    lupdate.start(QStringLiteral(HUX_LUPDATE),
                  QStringList { QStringLiteral("-silent"), QStringLiteral("-locations"),
                                QStringLiteral("none") }
                      + sources + QStringList { QStringLiteral("-ts"), tsPath });
    if (!lupdate.waitForFinished(60000))
        return QStringLiteral("lupdate did not finish: ") + lupdate.errorString();
    if (lupdate.exitStatus() != QProcess::NormalExit || lupdate.exitCode() != 0)
        return QString::fromLocal8Bit(lupdate.readAllStandardError());
    return QString();
}

const QStringList clientContexts = { QStringLiteral("huxTelvoraClientInitDialog"),
                                     QStringLiteral("huxTelvoraClientController"),
                                     QStringLiteral("huxTelvoraClientWidgetBase") };

const QStringList clientSources = { QStringLiteral(HUX_CLIENT_SOURCES_APP),
                                    QStringLiteral(HUX_CLIENT_SOURCES_PROGRAM) };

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
    void panelTextsAreTranslated_data();
    void panelTextsAreTranslated();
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
    const QString failure = runLupdate(clientSources, extracted);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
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

void tst_huxTranslations::panelTextsAreTranslated_data()
{
    clientTextsAreTheCodes_data();
}

// lupdate over the QML tree and the client's code, into a copy of the file:
// a text of a QML panel missing from the file, or kept under a context no
// document uses, shows as unfinished or vanished. The client's texts that the
// file leaves in English on purpose are the only unfinished ones allowed.
void tst_huxTranslations::panelTextsAreTranslated()
{
    QFETCH(QString, tsFile);
    QTemporaryDir dir;
    const QString clientOnly = dir.filePath(QStringLiteral("client.ts"));
    QString failure = runLupdate(clientSources, clientOnly);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QSet<QString> codeContexts;
    for (const Message &message : messagesOf(clientOnly))
        codeContexts.insert(message.first);

    const QString updated = dir.filePath(QStringLiteral("updated.ts"));
    QVERIFY(QFile::copy(tsFile, updated));
    failure = runLupdate(QStringList { QStringLiteral(HUX_RSC_SOURCE_DIR "/qml") } + clientSources,
                         updated);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QStringList faults;
    int panelTexts = 0;
    for (const TsEntry &entry : entriesOf(updated)) {
        const bool client = codeContexts.contains(entry.message.first);
        panelTexts += client ? 0 : 1;
        if (entry.type.isEmpty() || (client && entry.type == QLatin1String("unfinished")))
            continue;
        faults << QStringLiteral("%1 %2: %3")
                      .arg(entry.type, entry.message.first, entry.message.second);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY2(panelTexts >= 90, qPrintable(QString::number(panelTexts)));
}

QTEST_GUILESS_MAIN(tst_huxTranslations)
#include "tst_huxTranslations.moc"
