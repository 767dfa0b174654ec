#include "huxAdmissionSecret.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_huxAdmissionSecret : public QObject
{
    Q_OBJECT

private slots:
    void generatedSecretsDiffer();
    void textForm_data();
    void textForm();
    void matchesOnlyTheSameSecret();
    void readFile_data();
    void readFile();
    void readFileRefusesALink();
};

void tst_huxAdmissionSecret::generatedSecretsDiffer()
{
    const QByteArray first = huxAdmissionSecret::generate();
    const QByteArray second = huxAdmissionSecret::generate();
    QCOMPARE(first.size(), huxAdmissionSecret::SizeInBytes);
    QVERIFY(first != second);
    QVERIFY(first != QByteArray(huxAdmissionSecret::SizeInBytes, '\0'));
}

void tst_huxAdmissionSecret::textForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isSecret");

    const QString digits = QStringLiteral("0123456789abcdef").repeated(4);
    QTest::newRow("64 lower-case digits") << digits << true;
    QTest::newRow("upper case") << digits.toUpper() << true;
    QTest::newRow("63 digits") << digits.left(63) << false;
    QTest::newRow("65 digits") << digits + QLatin1Char('0') << false;
    QTest::newRow("a letter past f") << digits.left(63) + QLatin1Char('g') << false;
    QTest::newRow("a blank inside") << digits.left(31) + QLatin1Char(' ') + digits.mid(32) << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_huxAdmissionSecret::textForm()
{
    QFETCH(QString, text);
    QFETCH(bool, isSecret);
    const QByteArray secret = huxAdmissionSecret::fromText(text);
    QCOMPARE(huxAdmissionSecret::isWellFormed(secret), isSecret);
    if (isSecret)
        QCOMPARE(huxAdmissionSecret::toText(secret), text.toLower());
    else
        QVERIFY(secret.isEmpty());
}

void tst_huxAdmissionSecret::matchesOnlyTheSameSecret()
{
    const QByteArray secret = huxAdmissionSecret::generate();
    QVERIFY(huxAdmissionSecret::matches(secret, QByteArray(secret)));
    for (int byte : { 0, 15, 31 }) {
        QByteArray changed = secret;
        changed[byte] = char(changed.at(byte) ^ 0x80);
        QVERIFY2(!huxAdmissionSecret::matches(changed, secret), qPrintable(QString::number(byte)));
    }
    QVERIFY(!huxAdmissionSecret::matches(secret.left(31), secret.left(31)));
    QVERIFY(!huxAdmissionSecret::matches(QByteArray(), QByteArray()));
}

void tst_huxAdmissionSecret::readFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("secrets");
    QTest::addColumn<QString>("error");

    const QByteArray a = QByteArray("ab").repeated(32);
    const QByteArray b = QByteArray("0f").repeated(32);
    QTest::newRow("two secrets, a comment and a blank line")
        << QByteArray("# for the test session\n" + a + "\n\n" + b + "\n") << 0600 << 2 << QString();
    QTest::newRow("no line break at the end") << a << 0400 << 1 << QString();
    QTest::newRow("readable by the group") << a << 0640 << 0 << QStringLiteral("may be used by others");
    QTest::newRow("writable by others") << a << 0602 << 0 << QStringLiteral("may be used by others");
    QTest::newRow("a line that is no secret")
        << QByteArray(a + "\nnot a secret\n") << 0600 << 0 << QStringLiteral("Line 2 of the admission file");
    QTest::newRow("nothing in it") << QByteArray("# nothing\n") << 0600 << 0
                                   << QStringLiteral("holds no admission secret");
}

void tst_huxAdmissionSecret::readFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, mode);
    QFETCH(int, secrets);
    QFETCH(QString, error);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("admission"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), qint64(contents.size()));
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

    QString why;
    const QList<QByteArray> read = huxAdmissionSecret::readFile(path, &why);
    QCOMPARE(read.size(), secrets);
    if (error.isEmpty()) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else {
        QVERIFY2(why.contains(error), qPrintable(why));
        // the reason names the file, never what it holds
        QVERIFY(!why.contains(QLatin1String("abab")));
    }
}

void tst_huxAdmissionSecret::readFileRefusesALink()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("target"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("cd").repeated(32));
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const QString link = folder.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(target, link));

    QString why;
    QVERIFY(huxAdmissionSecret::readFile(link, &why).isEmpty());
    QVERIFY2(why.contains(QLatin1String("cannot be opened")), qPrintable(why));
    QCOMPARE(huxAdmissionSecret::readFile(target, &why).size(), 1);
}

QTEST_APPLESS_MAIN(tst_huxAdmissionSecret)
#include "tst_huxAdmissionSecret.moc"
