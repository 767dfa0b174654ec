#include "huxXmlHelper.h"

#include <QTest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

class tst_huxXmlHelper : public QObject
{
    Q_OBJECT
private slots:
    void scopedElementsNest();
    void ensureStartElement_data();
    void ensureStartElement();
    void ensureStartElementStepsThroughRecords();
};

void tst_huxXmlHelper::scopedElementsNest()
{
    QString text;
    QXmlStreamWriter writer(&text);
    {
        huxXmlHelper::ScopedXmlElement library(writer, QStringLiteral("poseLibrary"));
        {
            huxXmlHelper::ScopedXmlElement pose(writer, QStringLiteral("pose"));
            writer.writeAttribute(QStringLiteral("shouldMatchPoses"), QStringLiteral("a,b"));
            huxXmlHelper::ScopedXmlElement record(writer, QStringLiteral("QSkeletonData"));
            writer.writeCharacters(QStringLiteral("x"));
        }
        huxXmlHelper::ScopedXmlElement empty(writer, QStringLiteral("pose"));
    }
    QCOMPARE(text,
             QStringLiteral("<poseLibrary><pose shouldMatchPoses=\"a,b\"><QSkeletonData>x"
                            "</QSkeletonData></pose><pose/></poseLibrary>"));
}

void tst_huxXmlHelper::ensureStartElement_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("readsBefore"); // tokens read before the call
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("attribute"); // the "n" attribute of the element found
    const QString doc =
        QStringLiteral("<?xml version=\"1.0\"?><root n=\"0\"><a n=\"1\"><b n=\"2\"/></a>"
                       "<b n=\"3\"/></root>");
    QTest::newRow("already on it") << doc << 2 << "root" << true << "0";
    QTest::newRow("from the start") << doc << 0 << "root" << true << "0";
    QTest::newRow("into a child") << doc << 3 << "b" << true << "2";
    QTest::newRow("past the closed parent") << doc << 5 << "b" << true << "3";
    QTest::newRow("absent") << doc << 0 << "c" << false << "";
    QTest::newRow("malformed before it")
        << QStringLiteral("<root><a></b><c/></root>") << 0 << "c" << false << "";
}

void tst_huxXmlHelper::ensureStartElement()
{
    QFETCH(QString, document);
    QFETCH(int, readsBefore);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, attribute);
    QXmlStreamReader reader(document);
    for (int i = 0; i < readsBefore; ++i)
        reader.readNext();
    QCOMPARE(huxXmlHelper::ensureStartElement(reader, name), found);
    if (found) {
        QVERIFY(reader.isStartElement());
        QCOMPARE(reader.name().toString(), name);
        QCOMPARE(reader.attributes().value(QStringLiteral("n")).toString(), attribute);
    } else {
        QVERIFY(reader.atEnd());
    }
}

// The pose library reads record after record: after a record, the next call
// steps out of its wrapper and into the next one.
void tst_huxXmlHelper::ensureStartElementStepsThroughRecords()
{
    QXmlStreamReader reader(QStringLiteral("<poseLibrary><pose><QSkeletonData id=\"1\"/></pose>"
                                           "<pose><QSkeletonData id=\"2\"/></pose></poseLibrary>"));
    QVERIFY(huxXmlHelper::ensureStartElement(reader, QStringLiteral("poseLibrary")));
    QStringList ids;
    while (huxXmlHelper::ensureStartElement(reader, QStringLiteral("QSkeletonData"))) {
        ids << reader.attributes().value(QStringLiteral("id")).toString();
        reader.skipCurrentElement();
    }
    QCOMPARE(ids, QStringList({ "1", "2" }));
    QVERIFY(!reader.hasError());
}

QTEST_APPLESS_MAIN(tst_huxXmlHelper)
#include "tst_huxXmlHelper.moc"
