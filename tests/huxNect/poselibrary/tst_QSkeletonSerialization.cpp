#include "QSkeletonSerialization.h"

#include <QTest>

namespace {
class Serialization : public QSkeletonSerialization
{
public:
    using QSkeletonSerialization::locale;
    using QSkeletonSerialization::nameFromSource;
    using QSkeletonSerialization::sourceFromName;
};
} // namespace

class tst_QSkeletonSerialization : public QObject
{
    Q_OBJECT
private slots:
    void namesEveryPartButTheCustomHands();
    void unknownNames();
    void sources_data();
    void sources();
    void numbersIgnoreTheSystemLocale();
};

void tst_QSkeletonSerialization::namesEveryPartButTheCustomHands()
{
    Serialization names;
    const auto parts = names.partList();
    QCOMPARE(parts.size(), 18);
    QVERIFY(std::is_sorted(parts.begin(), parts.end()));
    QVERIFY(!parts.contains(QSkeletonData::LeftCustomCenteredHand));
    QVERIFY(!parts.contains(QSkeletonData::RightCustomCenteredHand));
    for (const auto part : parts)
        QCOMPARE(names.bodyPartFromName(names.nameFromBodyPart(part)), part);
    QCOMPARE(names.nameFromBodyPart(QSkeletonData::Head), QStringLiteral("Head"));
    QCOMPARE(names.nameFromBodyPart(QSkeletonData::RightCenteredHand),
             QStringLiteral("RightCenteredHand"));
    QCOMPARE(names.nameFromBodyPart(QSkeletonData::CenterOfMass), QStringLiteral("CenterOfMass"));
}

void tst_QSkeletonSerialization::unknownNames()
{
    Serialization names;
    QVERIFY(names.nameFromBodyPart(QSkeletonData::BodyPartType(4)).isEmpty());
    QVERIFY(names.nameFromBodyPart(QSkeletonData::BodyPartType(20)).isEmpty());
    QCOMPARE(int(names.bodyPartFromName(QStringLiteral("Tail"))), -1);
    QCOMPARE(int(names.bodyPartFromName(QStringLiteral("head"))), -1);
}

void tst_QSkeletonSerialization::sources_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("known");

    QTest::newRow("ONI") << "ONI" << 0 << true;
    QTest::newRow("MS") << "MS" << 1 << true;
    QTest::newRow("unknown") << "Kinect" << 2 << false;
    QTest::newRow("empty") << "" << 2 << false;
}

void tst_QSkeletonSerialization::sources()
{
    QFETCH(QString, name);
    QFETCH(int, source);
    QFETCH(bool, known);

    Serialization names;
    bool ok = !known;
    QCOMPARE(int(names.sourceFromName(name, &ok)), source);
    QCOMPARE(ok, known);
    QCOMPARE(int(names.sourceFromName(name)), source);
    QCOMPARE(names.nameFromSource(QSkeletonData::Source(source)), known ? name : QString());
}

void tst_QSkeletonSerialization::numbersIgnoreTheSystemLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Serialization names;
    QCOMPARE(names.locale().toString(1234567), QStringLiteral("1234567"));
    QCOMPARE(names.locale().toString(0.5, 'g', 6), QStringLiteral("0.5"));
    QLocale::setDefault(QLocale::c());
}

QTEST_GUILESS_MAIN(tst_QSkeletonSerialization)
#include "tst_QSkeletonSerialization.moc"
