// Texts from outside in a log line: escaped so that they cannot break or
// forge a line, drive a terminal or close their quotes, in the forms QDebug
// gives a quoted QString; and keys hidden from every line.

#include "huxLogText.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// What QDebug's quoting makes of the text: the lines streamed with it and
// the lines built with huxLogText read alike.
QString qdebugQuoted(const QString &text)
{
    QString out;
    QDebug(&out).nospace() << text;
    return out;
}

/*!
 * Reads a quoted text back the way a reader of the log would: from the
 * opening quote to the first quote that no backslash escapes. False when the
 * text does not start with a quote, an escape is unknown, or anything but
 * the cut note follows the closing quote.
 */
bool unquote(const QString &quotedText, QString *text, QString *after)
{
    if (!quotedText.startsWith(QLatin1Char('"')))
        return false;
    text->clear();
    for (int i = 1; i < quotedText.size(); ++i) {
        const QChar c = quotedText.at(i);
        if (c == QLatin1Char('"')) {
            *after = quotedText.mid(i + 1);
            return true;
        }
        if (c != QLatin1Char('\\')) {
            *text += c;
            continue;
        }
        if (++i >= quotedText.size())
            return false;
        const QChar e = quotedText.at(i);
        static const QString simple = QStringLiteral("\"\\bfnrt");
        static const QString meant = QStringLiteral("\"\\\b\f\n\r\t");
        if (simple.contains(e)) {
            *text += meant.at(simple.indexOf(e));
            continue;
        }
        const int digits = e == QLatin1Char('u') ? 4 : e == QLatin1Char('U') ? 8 : 0;
        bool ok = false;
        const uint code = quotedText.mid(i + 1, digits).toUInt(&ok, 16);
        if (digits == 0 || !ok)
            return false;
        if (code > 0xffff) {
            *text += QChar(QChar::highSurrogate(code));
            *text += QChar(QChar::lowSurrogate(code));
        } else {
            *text += QChar(code);
        }
        i += digits;
    }
    return false;
}

// Whether every character of the line is one a terminal prints as itself.
bool isPrintedOnly(const QString &line)
{
    for (int i = 0; i < line.size(); ++i) {
        uint code = line.at(i).unicode();
        if (line.at(i).isHighSurrogate() && i + 1 < line.size()
            && line.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(line.at(i), line.at(i + 1));
            ++i;
        } else if (line.at(i).isSurrogate()) {
            return false;
        }
        const QChar::Category category = QChar::category(code);
        if (!QChar::isPrint(code) || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

class tst_huxLogText : public QObject
{
    Q_OBJECT

private slots:
    void quoted_data();
    void quoted();
    void agreesWithQDebug();
    void neverBreaksOutOfItsQuotes();
    void longTextIsCut();
    void list();
    void withKeysHidden_data();
    void withKeysHidden();
};

void tst_huxLogText::quoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "telvora-server-desktop"
                           << "\"telvora-server-desktop\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("null") << QString() << "\"\"";
    QTest::newRow("terminal escape") << "\x1b[2J\x1b]0;owned\x07"
                                     << "\"\\u001B[2J\\u001B]0;owned\\u0007\"";
    QTest::newRow("forged line")
        << "1\n2026-01-01 00:00:00.000 I telvora.core: Broker stopped\r"
        << "\"1\\n2026-01-01 00:00:00.000 I telvora.core: Broker stopped\\r\"";
    QTest::newRow("quote closes the field") << "x\" with code 1 \"y"
                                            << "\"x\\\" with code 1 \\\"y\"";
    QTest::newRow("backslash before a quote") << "a\\\""
                                              << "\"a\\\\\\\"\"";
    QTest::newRow("tab, backspace, form feed") << "a\tb\bc\fd"
                                               << "\"a\\tb\\bc\\fd\"";
    QTest::newRow("NUL and DEL") << QString::fromLatin1("a\0b\x7f", 4) << "\"a\\u0000b\\u007F\"";
    QTest::newRow("next line (C1)") << QString(QChar(0x85)) << "\"\\u0085\"";
    QTest::newRow("right-to-left override") << QString(QChar(0x202e)) + "gnp.exe"
                                            << "\"\\u202Egnp.exe\"";
    QTest::newRow("zero-width space") << "a" + QString(QChar(0x200b)) << "\"a\\u200B\"";
    QTest::newRow("line separator") << "a" + QString(QChar(0x2028)) + "b"
                                    << "\"a\\u2028b\"";
    QTest::newRow("paragraph separator") << QString(QChar(0x2029)) << "\"\\u2029\"";
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + "x"
                                    << "\"\\uD800x\"";
    QTest::newRow("reversed pair")
        << QString(QChar(0xdc00)) + QString(QChar(0xd800)) << "\"\\uDC00\\uD800\"";
    QTest::newRow("letters of every script") << QString::fromUtf8("Müller^Zoë 李 Ωμέγα 😀")
                                             << QString::fromUtf8("\"Müller^Zoë 李 Ωμέγα 😀\"");
    QTest::newRow("tag character beyond the first plane")
        << QString::fromUcs4(U"a\U000E0001") << "\"a\\U000E0001\"";
    QTest::newRow("noncharacter") << QString(QChar(0xfffe)) << "\"\\uFFFE\"";
}

void tst_huxLogText::quoted()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(huxLogText::quoted(text), expected);
}

// Every character of the first plane, and each one between two letters,
// comes out as QDebug writes it; the line separators are the one difference
// on purpose: QDebug lets them through, and they break a line for many readers.
void tst_huxLogText::agreesWithQDebug()
{
    int compared = 0;
    for (uint code = 0; code <= 0xffff; ++code) {
        if (code == 0x2028 || code == 0x2029)
            continue;
        const QString text = QStringLiteral("a") + QChar(code) + QStringLiteral("z");
        const QString ours = huxLogText::quoted(text);
        QVERIFY2(ours == qdebugQuoted(text),
                 qPrintable(QStringLiteral("U+%1: %2 against %3")
                                .arg(code, 4, 16, QLatin1Char('0'))
                                .arg(ours, qdebugQuoted(text))));
        ++compared;
    }
    QCOMPARE(compared, 0x10000 - 2);
    for (const char32_t code : { U'\U0001F600', U'\U000E0001', U'\U0010FFFF', U'\U00020000' }) {
        const QString text = QString::fromUcs4(&code, 1);
        QCOMPARE(huxLogText::quoted(text), qdebugQuoted(text));
    }
}

// Random texts: the log line shows each one in printable characters only,
// its quotes close where it ends, and it reads back as it was.
void tst_huxLogText::neverBreaksOutOfItsQuotes()
{
    QRandomGenerator random(20261215);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = random.bounded(1, 40);
        for (int i = 0; i < length; ++i) {
            // mostly the characters that matter: C0, quotes, backslashes, C1, format, surrogates
            static const QVector<QPair<uint, uint>> ranges { { 0x00, 0x20 },     { 0x22, 0x23 },
                                                             { 0x5c, 0x5d },     { 0x7f, 0xa0 },
                                                             { 0x200b, 0x2030 }, { 0xd800, 0xe000 },
                                                             { 0x20, 0x7f },     { 0x0, 0x10000 } };
            const auto &range = ranges.at(random.bounded(ranges.size()));
            text += QChar(ushort(random.bounded(range.first, range.second)));
        }
        const QString line = huxLogText::quoted(text);
        QVERIFY2(isPrintedOnly(line), qPrintable(line));
        QString readBack;
        QString after;
        QVERIFY2(unquote(line, &readBack, &after), qPrintable(line));
        QCOMPARE(after, QString());
        QCOMPARE(readBack, text);
    }
}

void tst_huxLogText::longTextIsCut()
{
    const QString text = QString(huxLogText::MaxLength, QLatin1Char('x')) + QStringLiteral("\n\n");
    QCOMPARE(huxLogText::quoted(text),
             QLatin1Char('"') + QString(huxLogText::MaxLength, QLatin1Char('x'))
                 + QStringLiteral("\" (and 2 more characters)"));

    // a pair of surrogates across the cut goes to the rest, whole
    const QString pairAcross =
        QString(huxLogText::MaxLength - 1, QLatin1Char('y')) + QString::fromUtf8("😀");
    QCOMPARE(huxLogText::quoted(pairAcross),
             QLatin1Char('"') + QString(huxLogText::MaxLength - 1, QLatin1Char('y'))
                 + QStringLiteral("\" (and 2 more characters)"));
    QCOMPARE(huxLogText::quoted(QString(huxLogText::MaxLength, QLatin1Char('z'))).size(),
             huxLogText::MaxLength + 2);
}

void tst_huxLogText::list()
{
    QCOMPARE(huxLogText::quoted(QStringList { "--patient-id", "<hidden>", "a\nb" }),
             QStringLiteral("\"--patient-id\" \"<hidden>\" \"a\\nb\""));
    QCOMPARE(huxLogText::quoted(QStringList()), QString());
}

void tst_huxLogText::withKeysHidden_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    const QString key = QStringLiteral("0123456789abcdef").repeated(4);
    QTest::newRow("a key alone") << key << "<key hidden>";
    QTest::newRow("a key in a line") << "secret=" + key + "; sent"
                                     << "secret=<key hidden>; sent";
    QTest::newRow("upper case") << key.toUpper() << "<key hidden>";
    QTest::newRow("quoted and escaped") << huxLogText::quoted(key + "\n") << "\"<key hidden>\\n\"";
    QTest::newRow("two keys") << key + " " + key << "<key hidden> <key hidden>";
    QTest::newRow("longer runs too") << "0x" + key + "ff"
                                     << "0x<key hidden>";
    QTest::newRow("one digit short") << key.left(63) << key.left(63);
    QTest::newRow("a UUID") << "{67c8770b-44f1-410a-ab9a-f9b5446f13ee}"
                            << "{67c8770b-44f1-410a-ab9a-f9b5446f13ee}";
    QTest::newRow("a fingerprint") << "fingerprint 5994471abb01"
                                   << "fingerprint 5994471abb01";
    QTest::newRow("no key") << "Broker listening on port 2562"
                            << "Broker listening on port 2562";
}

void tst_huxLogText::withKeysHidden()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(huxLogText::withKeysHidden(line), expected);
}

QTEST_GUILESS_MAIN(tst_huxLogText)
#include "tst_huxLogText.moc"
