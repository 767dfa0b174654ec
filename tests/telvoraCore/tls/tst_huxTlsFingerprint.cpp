#include "huxTlsFingerprint.h"

#include <QtTest>

class tst_huxTlsFingerprint : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFormsToolsPrint_data();
    void readsTheFormsToolsPrint();
    void textRoundTrip();
};

namespace {
const QByteArray digest = QByteArray::fromHex(
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString colons = QStringLiteral("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                      "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF");
} // namespace

void tst_huxTlsFingerprint::readsTheFormsToolsPrint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QString bare = colons;
    bare.remove(QLatin1Char(':'));
    QTest::newRow("openssl's form") << colons << true;
    QTest::newRow("lower case") << colons.toLower() << true;
    QTest::newRow("without colons") << bare << true;
    QTest::newRow("with SHA256: before it") << QStringLiteral("SHA256:") + colons << true;
    QTest::newRow("sha256/ and spaces around") << QStringLiteral("  sha256/") + bare + "  " << true;
    QTest::newRow("one pair short") << colons.left(colons.size() - 3) << false;
    QTest::newRow("one digit more") << bare + QLatin1Char('0') << false;
    QTest::newRow("colons in some places only")
        << bare.left(2) + QLatin1Char(':') + bare.mid(2) << false;
    QTest::newRow("a trailing colon") << colons + QLatin1Char(':') << false;
    QTest::newRow("not hexadecimal") << QString(colons).replace(0, 1, QLatin1Char('g')) << false;
    QTest::newRow("a SHA-1 fingerprint") << colons.left(59) << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_huxTlsFingerprint::readsTheFormsToolsPrint()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(huxTlsFingerprint::fromText(text), accepted ? digest : QByteArray());
}

void tst_huxTlsFingerprint::textRoundTrip()
{
    QCOMPARE(huxTlsFingerprint::toText(digest), colons);
    QCOMPARE(huxTlsFingerprint::fromText(huxTlsFingerprint::toText(digest)), digest);
    QVERIFY(huxTlsFingerprint::toText(digest.left(20)).isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxTlsFingerprint)
#include "tst_huxTlsFingerprint.moc"
