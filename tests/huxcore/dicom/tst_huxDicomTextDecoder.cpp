#include "huxDicomTextDecoder.h"

#include <QTest>

// Decoding DICOM texts by their Specific Character Set, and what is left of
// a text whose set cannot be converted.
class tst_huxDicomTextDecoder : public QObject
{
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void listsEachUnconvertibleTermOnce();
};

void tst_huxDicomTextDecoder::decodes_data()
{
    QTest::addColumn<QString>("characterSet");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("personName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converted");
    const QString replaced(QChar::ReplacementCharacter);
    QTest::newRow("no term: ISO 8859-1")
        << QString() << QByteArray("M\xfcller") << true << QStringLiteral("Müller") << true;
    QTest::newRow("ISO_IR 100") << "ISO_IR 100"
                                << QByteArray("Sch\xe4"
                                              "del")
                                << false << QStringLiteral("Schädel") << true;
    QTest::newRow("ISO_IR 192") << "ISO_IR 192" << QByteArray("\xe7\x8e\x8b^\xe5\xb0\x8f") << true
                                << QStringLiteral("王^小") << true;
    QTest::newRow("GB18030") << "GB18030" << QByteArray("\xcd\xf5^\xd0\xa1") << true
                             << QStringLiteral("王^小") << true;
    QTest::newRow("ISO_IR 144, Cyrillic") << "ISO_IR 144" << QByteArray("\xbf\xe3\xe8\xda\xd8\xdd")
                                          << true << QStringLiteral("Пушкин") << true;
    // the set designated again after each delimiter of a person name
    QTest::newRow("\\ISO 2022 IR 149")
        << "\\ISO 2022 IR 149" << QByteArray("Hong=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6") << true
        << QStringLiteral("Hong=홍^길") << true;
    QTest::newRow("ASCII in any set")
        << "ISO_IR 192" << QByteArray("Doe^Jane") << true << QStringLiteral("Doe^Jane") << true;
    // JIS X 0201 has a yen sign where ASCII has a backslash
    QTest::newRow("ISO_IR 13") << "ISO_IR 13" << QByteArray("A\\B") << false
                               << QStringLiteral("A\u00a5B") << true;
    // glibc's iconv has no ISO-IR-87: the two-byte characters look like
    // ASCII and must not be shown as such
    QTest::newRow("\\ISO 2022 IR 87, not converted")
        << "\\ISO 2022 IR 87" << QByteArray("Yamada=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B") << true
        << "Yamada=" + replaced + '^' + replaced << false;
    // hiragana: "$^" is one character, not a delimiter between "$" and ASCII
    QTest::newRow("\\ISO 2022 IR 87, kana whose bytes look like delimiters")
        << "\\ISO 2022 IR 87" << QByteArray("=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B") << true
        << "=" + replaced + '^' + replaced << false;
    // a line end returns to ASCII, even where the escape sequence is missing
    QTest::newRow("\\ISO 2022 IR 87, a line end in a two-byte run")
        << "\\ISO 2022 IR 87" << QByteArray("\x1b$B;3ED\r\nAB") << false << replaced + "\r\nAB"
        << false;
    QTest::newRow("unknown term") << "ISO_IR 999" << QByteArray("M\xfcller\xfc\xfc") << true
                                  << "M" + replaced + "ller" + replaced << false;
    QTest::newRow("ISO_IR 192, a character cut short")
        << "ISO_IR 192" << QByteArray("Wang\xe7\x8e") << true << "Wang" + replaced << false;
}

void tst_huxDicomTextDecoder::decodes()
{
    QFETCH(QString, characterSet);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, personName);
    QFETCH(QString, text);
    QFETCH(bool, converted);
    huxDicomTextDecoder decoder;
    QCOMPARE(
        decoder.decode(bytes, characterSet,
                       personName ? huxDicomTextDecoder::PersonName : huxDicomTextDecoder::Text),
        text);
    QCOMPARE(decoder.unconvertible().isEmpty(), converted);
}

void tst_huxDicomTextDecoder::listsEachUnconvertibleTermOnce()
{
    huxDicomTextDecoder decoder;
    for (int i = 0; i < 3; ++i) {
        decoder.decode("\xfc", QStringLiteral("ISO_IR 999"), huxDicomTextDecoder::Text);
        decoder.decode("\xfc", QStringLiteral("ISO_IR 100"), huxDicomTextDecoder::Text);
        decoder.decode("\xfc", QStringLiteral(" ISO_IR 998 "), huxDicomTextDecoder::Text);
    }
    QCOMPARE(decoder.unconvertible(), QStringList({ "ISO_IR 999", "ISO_IR 998" }));
}

QTEST_GUILESS_MAIN(tst_huxDicomTextDecoder)
#include "tst_huxDicomTextDecoder.moc"
