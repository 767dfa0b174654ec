// The file that keeps a session server's output: its size bound, the bound
// on the number of files, and files it must not write through.

#include "huxSessionServerLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class tst_huxSessionServerLog : public QObject
{
    Q_OBJECT

private slots:
    void keepsLinesUpToItsSize();
    void keepsTheNewestFiles();
    void neverWritesThroughALink();
};

void tst_huxSessionServerLog::keepsLinesUpToItsSize()
{
    QTemporaryDir dir;
    huxSessionServerLog::Limits limits;
    limits.maxBytes = 12;
    const QString folder = dir.filePath(QStringLiteral("sessions"));
    huxSessionServerLog log(folder, QStringLiteral("a.log"), limits);
    QVERIFY(log.isOpen());
    // a folder of its owner's only
    QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    log.append(QStringLiteral("first"));
    log.append(QStringLiteral("second")); // 6 + 7 bytes: over the bound
    log.append(QStringLiteral("3")); // would fit, but comes after a dropped line
    QCOMPARE(contents(log.path()),
             QByteArray("first\n[the session server's further output is not kept: this log is "
                        "full]\n"));
}

void tst_huxSessionServerLog::keepsTheNewestFiles()
{
    QTemporaryDir dir;
    huxSessionServerLog::Limits limits;
    limits.maxFiles = 3;
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        huxSessionServerLog log(dir.path(), QStringLiteral("%1.log").arg(i), limits);
        QVERIFY(log.isOpen());
        log.append(QString::number(i));
        // distinct modification times, oldest first
        QFile file(log.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(i - 10),
                                 QFileDevice::FileModificationTime));
    }
    QFile other(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    huxSessionServerLog last(dir.path(), QStringLiteral("5.log"), limits);
    QVERIFY(last.isOpen());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({ QStringLiteral("3.log"), QStringLiteral("4.log"),
                           QStringLiteral("5.log"), QStringLiteral("notes.txt") }));
}

void tst_huxSessionServerLog::neverWritesThroughALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("a.log"))));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Cannot create private file")));
    huxSessionServerLog log(dir.path(), QStringLiteral("a.log"), huxSessionServerLog::Limits());
    QVERIFY(!log.isOpen());
    log.append(QStringLiteral("secret"));
    QCOMPARE(contents(target), QByteArray());
}

QTEST_GUILESS_MAIN(tst_huxSessionServerLog)
#include "tst_huxSessionServerLog.moc"
