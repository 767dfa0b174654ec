#include "huxOpenedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A folder opened once and everything below it reached from it: failures
// logged with their own reason, what is not a regular file never opened,
// names as long as the file system allows, new folders as open as the
// folder they are made in, and a copy that replaces its target or must be new.
class tst_huxOpenedFolder : public QObject
{
    Q_OBJECT
private slots:
    // first, so that its first row is the first failure this process logs
    void failuresAreLoggedWithTheirOwnReason_data();
    void failuresAreLoggedWithTheirOwnReason();
    void onlyRegularFilesAreOpened_data();
    void onlyRegularFilesAreOpened();
    void copiesUnderTheLongestNames_data();
    void copiesUnderTheLongestNames();
    void newFoldersTakeThePermissionsOfTheirFolder_data();
    void newFoldersTakeThePermissionsOfTheirFolder();
    void placements_data();
    void placements();

private:
    QTemporaryDir m_work;
};

void tst_huxOpenedFolder::failuresAreLoggedWithTheirOwnReason_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::newRow("a file on the way") << "file/below" << ENOTDIR;
    QTest::newRow("links in a loop") << "loop/below" << ELOOP;
    QTest::newRow("nothing there") << "nothing" << ENOENT;
}

void tst_huxOpenedFolder::failuresAreLoggedWithTheirOwnReason()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QFile file(m_work.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFile::link(m_work.filePath(QStringLiteral("loop")), m_work.filePath(QStringLiteral("loop")));

    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Cannot open folder .*: \"%1\"$")
                                                .arg(QRegularExpression::escape(reason))));
    QVERIFY(!huxOpenedFolder::open(m_work.filePath(path)).isValid());
}

void tst_huxOpenedFolder::onlyRegularFilesAreOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("device node") << "device";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a regular file") << "link";
}

void tst_huxOpenedFolder::onlyRegularFilesAreOpened()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QByteArray entry = QFile::encodeName(folder.filePath(QStringLiteral("entry")));
    if (kind == QLatin1String("device")) {
        // the null device's numbers: opening it does nothing we could not undo
        if (::mknod(entry.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP(qPrintable(QStringLiteral("cannot make a device node: %1 (needs root)")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
    } else {
        QFile target(m_work.filePath(QStringLiteral("target")));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        QVERIFY(QFile::link(target.fileName(), folder.filePath(QStringLiteral("entry"))));
    }
    const huxOpenedFolder opened = huxOpenedFolder::open(folder.path());
    QVERIFY(opened.isValid());
    // from now on, every opening of a file in the folder shows as an event
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder.path()).constData(), IN_OPEN) >= 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read")));
    QCOMPARE(opened.openRegularFile(QStringLiteral("entry")), -1);
    char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    const int readError = errno;
    ::close(watch);
    QVERIFY2(got < 0 && readError == EAGAIN, "the entry was opened");
}

void tst_huxOpenedFolder::copiesUnderTheLongestNames_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("245 bytes") << 245;
    QTest::newRow("246 bytes") << 246;
    QTest::newRow("255 bytes, the most a name holds") << 255;
}

void tst_huxOpenedFolder::copiesUnderTheLongestNames()
{
    QFETCH(int, length);
    QTemporaryDir target;
    QFile source(m_work.filePath(QStringLiteral("source")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    QCOMPARE(source.write("contents"), 8);
    source.close();
    const int input = ::open(QFile::encodeName(source.fileName()).constData(), O_RDONLY);
    QVERIFY(input >= 0);
    const QString name(length, QLatin1Char('N'));
    const bool copied = huxOpenedFolder::open(target.path())
                            .copyFrom(input, QStringLiteral("F/") + name,
                                      huxOpenedFolder::Durability::SyncEachFile);
    ::close(input);
    QVERIFY(copied);
    QFile copy(target.filePath(QStringLiteral("F/") + name));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("contents"));
    QCOMPARE(QDir(target.filePath(QStringLiteral("F"))).entryList(QDir::Files | QDir::Hidden),
             QStringList { name });
}

void tst_huxOpenedFolder::newFoldersTakeThePermissionsOfTheirFolder_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner and group") << 0770;
    QTest::newRow("group reads") << 0750;
    QTest::newRow("owner alone") << 0700;
}

void tst_huxOpenedFolder::newFoldersTakeThePermissionsOfTheirFolder()
{
    QFETCH(int, mode);
    QTemporaryDir target;
    const QByteArray top = QFile::encodeName(target.path());
    QCOMPARE(::chmod(top.constData(), mode_t(mode)), 0);
    const mode_t previousMask = ::umask(022);
    const int input = ::open("/dev/null", O_RDONLY);
    const bool copied =
        huxOpenedFolder::open(target.path())
            .copyFrom(input, QStringLiteral("A/B/FILE"), huxOpenedFolder::Durability::SyncLater);
    ::close(input);
    ::umask(previousMask);
    QVERIFY(copied);
    for (const char *folder : { "/A", "/A/B" }) {
        struct stat status;
        QCOMPARE(::stat((top + folder).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), mode);
    }
}

void tst_huxOpenedFolder::placements_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<QString>("existing"); // "", "file" or "link" (to a file outside)
    QTest::addColumn<bool>("copied");
    const int replace = int(huxOpenedFolder::Placement::ReplaceTarget);
    const int create = int(huxOpenedFolder::Placement::NewTarget);
    QTest::newRow("replace, no target") << replace << QString() << true;
    QTest::newRow("replace a file") << replace << QStringLiteral("file") << true;
    QTest::newRow("replace a link, not what it leads to")
        << replace << QStringLiteral("link") << true;
    QTest::newRow("new, no target") << create << QString() << true;
    QTest::newRow("new, a file there") << create << QStringLiteral("file") << false;
    QTest::newRow("new, a link there") << create << QStringLiteral("link") << false;
}

void tst_huxOpenedFolder::placements()
{
    QFETCH(int, placement);
    QFETCH(QString, existing);
    QFETCH(bool, copied);
    QTemporaryDir target;
    const QString outside = m_work.filePath(QStringLiteral("outside"));
    const QString path = target.filePath(QStringLiteral("FILE"));
    for (const QString &file : { outside, existing == QLatin1String("file") ? path : QString() }) {
        QFile old(file);
        if (!file.isEmpty())
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    if (existing == QLatin1String("link"))
        QVERIFY(QFile::link(outside, path));
    if (!copied)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Cannot write .*FILE\" : \"File exists"));
    const int input = ::open("/proc/self/exe", O_RDONLY);
    QVERIFY(input >= 0);
    const bool done =
        huxOpenedFolder::open(target.path())
            .copyFrom(input, QStringLiteral("FILE"), huxOpenedFolder::Durability::SyncLater, {},
                      huxOpenedFolder::Placement(placement));
    ::close(input);
    QCOMPARE(done, copied);
    // nothing beside the target, nothing written through a link
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList { QStringLiteral("FILE") });
    QFile outsideFile(outside);
    QVERIFY(outsideFile.open(QIODevice::ReadOnly));
    QCOMPARE(outsideFile.readAll(), QByteArray("old"));
    QCOMPARE(QFileInfo(path).isSymLink(), existing == QLatin1String("link") && !copied);
    if (copied)
        QCOMPARE(QFileInfo(path).size(), QFileInfo(QStringLiteral("/proc/self/exe")).size());
}

QTEST_GUILESS_MAIN(tst_huxOpenedFolder)
#include "tst_huxOpenedFolder.moc"
