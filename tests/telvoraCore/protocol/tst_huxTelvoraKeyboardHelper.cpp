#include "huxTelvoraKeyboardHelper.h"

#include <QChar>
#include <QTest>

using namespace huxTelvoraKeyboardHelper;

namespace {

// Control characters that have a key.
const QList<QPair<uint, Qt::Key>> controlKeys {
    { 8, Qt::Key_Backspace }, { 9, Qt::Key_Tab },     { 11, Qt::Key_Backtab },
    { 13, Qt::Key_Return },   { 27, Qt::Key_Escape }, { 127, Qt::Key_Delete },
};

bool hasCharacterKey(uint ucs4)
{
    return (ucs4 >= 0x20 && ucs4 <= 0x7e) || (ucs4 >= 0xa0 && ucs4 <= 0xff);
}

// Latin-1 letters whose other case lies outside Latin-1: micro sign and
// y with diaeresis (capitals U+039C and U+0178). They keep their own code.
bool caseLeavesLatin1(uint ucs4)
{
    return ucs4 == 0xb5 || ucs4 == 0xff;
}

// What the key of a character should be: Qt names a letter's key after its
// upper-case form.
Qt::Key expectedKey(uint ucs4)
{
    for (const auto &control : controlKeys) {
        if (control.first == ucs4)
            return control.second;
    }
    if (!hasCharacterKey(ucs4))
        return Qt::Key_unknown;
    if (caseLeavesLatin1(ucs4))
        return Qt::Key(ucs4);
    return Qt::Key(QChar(ucs4).toUpper().unicode());
}

// What the character of a key should be: the lower-case form of a letter key;
// lower-case letters are not key codes at all.
uint expectedCharacter(uint key)
{
    if (!hasCharacterKey(key))
        return 0;
    if (caseLeavesLatin1(key))
        return key;
    const QChar character(key);
    if (character.toUpper() != character)
        return 0;
    return character.toLower().unicode();
}

} // namespace

class tst_huxTelvoraKeyboardHelper : public QObject
{
    Q_OBJECT

private slots:
    void keyFromUcs4FollowsUpperCase();
    void ucs4FromKeyFollowsLowerCase();
    void specialKeys_data();
    void specialKeys();
};

void tst_huxTelvoraKeyboardHelper::keyFromUcs4FollowsUpperCase()
{
    for (uint ucs4 = 0; ucs4 < 0x300; ++ucs4) {
        if (keyFromUcs4(ucs4) != expectedKey(ucs4))
            QFAIL(qPrintable(QStringLiteral("code point 0x%1 gives key 0x%2, expected 0x%3")
                                 .arg(ucs4, 0, 16)
                                 .arg(uint(keyFromUcs4(ucs4)), 0, 16)
                                 .arg(uint(expectedKey(ucs4)), 0, 16)));
    }
    for (uint ucs4 : { 0x20acu, 0x10000u, 0xffffffffu })
        QCOMPARE(keyFromUcs4(ucs4), Qt::Key_unknown);
}

void tst_huxTelvoraKeyboardHelper::ucs4FromKeyFollowsLowerCase()
{
    for (uint key = 0; key < 0x300; ++key) {
        if (ucs4FromKey(Qt::Key(key)) != expectedCharacter(key))
            QFAIL(qPrintable(QStringLiteral("key 0x%1 gives code point 0x%2, expected 0x%3")
                                 .arg(key, 0, 16)
                                 .arg(ucs4FromKey(Qt::Key(key)), 0, 16)
                                 .arg(expectedCharacter(key), 0, 16)));
    }
}

void tst_huxTelvoraKeyboardHelper::specialKeys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<uint>("ucs4");
    for (const auto &control : controlKeys)
        QTest::addRow("key 0x%x", uint(control.second)) << control.second << control.first;
    QTest::newRow("enter") << Qt::Key_Enter << 13u;
    QTest::newRow("F1") << Qt::Key_F1 << 0u;
    QTest::newRow("shift") << Qt::Key_Shift << 0u;
    QTest::newRow("unknown") << Qt::Key_unknown << 0u;
}

void tst_huxTelvoraKeyboardHelper::specialKeys()
{
    QFETCH(Qt::Key, key);
    QFETCH(uint, ucs4);
    QCOMPARE(ucs4FromKey(key), ucs4);
}

QTEST_GUILESS_MAIN(tst_huxTelvoraKeyboardHelper)
#include "tst_huxTelvoraKeyboardHelper.moc"
