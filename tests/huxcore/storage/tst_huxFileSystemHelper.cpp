#include "fileModes.h"
#include "huxFileSystemHelper.h"
#include "huxStorage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using testSupport::modeOf;

class tst_huxFileSystemHelper : public QObject
{
    Q_OBJECT
private slots:
    void storageFollowsEnvironment();
    void copyFileCreatesFoldersAndReplaces();
    void copyFileFailures();
    void cancelledCopyLeavesNothing();
    void scanDirectoryDoesNotFollowLinkedFolders();
    void sanitizeFilename_data();
    void sanitizeFilename();
    void diskSpace();
    void privateFolderIsTheUsersAlone_data();
    void privateFolderIsTheUsersAlone();
    void uniquePrivateFilesAreNew();
    void privateFileIsTheUsersAlone_data();
    void privateFileIsTheUsersAlone();
};

static bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

void tst_huxFileSystemHelper::storageFollowsEnvironment()
{
    QTemporaryDir dir;
    qputenv("HUX_DATA_DIR", dir.filePath(QStringLiteral("data/")).toUtf8());
    qputenv("HUX_LOG_DIR", dir.filePath(QStringLiteral("logs")).toUtf8());
    QCOMPARE(huxStorage::applicationDataLocation(), dir.filePath(QStringLiteral("data")));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("data"))).isDir());
    QCOMPARE(huxStorage::logDirectory(), dir.filePath(QStringLiteral("logs")));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("logs"))).isDir());
}

void tst_huxFileSystemHelper::copyFileCreatesFoldersAndReplaces()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    QByteArray contents(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 31);
    QVERIFY(writeFile(source, contents));

    const QString destination = dir.filePath(QStringLiteral("a/b/c/copy.bin"));
    QVERIFY(huxFileSystemHelper::copyFile(source, destination, true));
    QCOMPARE(huxFileSystemHelper::readFile(destination), contents);

    // a partial earlier copy is replaced, and no temporary file stays behind
    QVERIFY(writeFile(destination, "partial"));
    QVERIFY(huxFileSystemHelper::copyFile(source, destination, true));
    QCOMPARE(huxFileSystemHelper::readFile(destination), contents);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("a/b/c"))).entryList(QDir::Files),
             QStringList { QStringLiteral("copy.bin") });

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not replacing"));
    QVERIFY(!huxFileSystemHelper::copyFile(source, destination, false));
}

void tst_huxFileSystemHelper::cancelledCopyLeavesNothing()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    QVERIFY(writeFile(source, QByteArray(20 * 1024 * 1024, 'x')));
    const QString destination = dir.filePath(QStringLiteral("out/copy.bin"));
    int asked = 0;
    // cancelled after the first chunk: no file under the final name, no temporary left
    QVERIFY(!huxFileSystemHelper::copyFile(source, destination, true,
                                           [&asked] { return ++asked > 1; }));
    QCOMPARE(asked, 2);
    QVERIFY(QDir(dir.filePath(QStringLiteral("out"))).isEmpty());
    QVERIFY(huxFileSystemHelper::copyFile(source, destination, true, [] { return false; }));
    QCOMPARE(QFileInfo(destination).size(), qint64(20 * 1024 * 1024));
    QCOMPARE(QFileInfo(destination).permissions() & QFile::ReadOther, QFile::ReadOther);
}

void tst_huxFileSystemHelper::copyFileFailures()
{
    QTemporaryDir dir;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot read"));
    QVERIFY(!huxFileSystemHelper::copyFile(dir.filePath(QStringLiteral("missing")),
                                           dir.filePath(QStringLiteral("x")), true));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x"))));

    bool ok = true;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot read"));
    QVERIFY(huxFileSystemHelper::readFile(dir.filePath(QStringLiteral("missing")), &ok).isEmpty());
    QVERIFY(!ok);
}

void tst_huxFileSystemHelper::scanDirectoryDoesNotFollowLinkedFolders()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("disc"));
    QVERIFY(writeFile(root + QStringLiteral("/DICOMDIR"), "x"));
    QVERIFY(writeFile(root + QStringLiteral("/IMAGES/IM0001"), "x"));
    QVERIFY(writeFile(root + QStringLiteral("/IMAGES/SUB/IM0002"), "x"));
    QVERIFY(writeFile(root + QStringLiteral("/.hidden"), "x"));
    // a link back to the top would make a naive walk loop for ever
    QVERIFY(QFile::link(root, root + QStringLiteral("/IMAGES/loop")));

    const QStringList expected = { root + QStringLiteral("/.hidden"),
                                   root + QStringLiteral("/DICOMDIR"),
                                   root + QStringLiteral("/IMAGES/IM0001"),
                                   root + QStringLiteral("/IMAGES/SUB/IM0002") };
    QCOMPARE(huxFileSystemHelper::scanDirectory(QDir(root)), expected);
    QVERIFY(
        huxFileSystemHelper::scanDirectory(QDir(dir.filePath(QStringLiteral("none")))).isEmpty());
}

void tst_huxFileSystemHelper::sanitizeFilename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain host name") << "WS-RADIO-01"
                                     << "_"
                                     << "WS-RADIO-01";
    QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h"
                                         << "_"
                                         << "a_b_c_d_e_f_g_h";
    QTest::newRow("separators") << "../etc/passwd"
                                << "_"
                                << ".._etc_passwd";
    QTest::newRow("backslash") << "dir\\file"
                               << "-"
                               << "dir-file";
    QTest::newRow("control characters") << QString("a\nb\tc") << "_"
                                        << "a_b_c";
    QTest::newRow("empty") << ""
                           << "_"
                           << "_";
    QTest::newRow("this folder") << "."
                                 << "_"
                                 << "_";
    QTest::newRow("parent folder") << ".."
                                   << "_"
                                   << "__";
    QTest::newRow("unsafe replacement") << "a/b"
                                        << "/"
                                        << "a_b";
    QTest::newRow("empty replacement") << "a/b"
                                       << ""
                                       << "ab";
    QTest::newRow("empty replacement, only separators") << "//"
                                                        << ""
                                                        << "_";
}

void tst_huxFileSystemHelper::sanitizeFilename()
{
    QFETCH(QString, name);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(huxFileSystemHelper::sanitizeFilename(name, replacement), expected);
}

void tst_huxFileSystemHelper::diskSpace()
{
    QTemporaryDir dir;
    quint64 freeBytes = 0;
    quint64 totalBytes = 0;
    QVERIFY(huxFileSystemHelper::getDiskFreeAndTotalSpace(dir.path(), freeBytes, totalBytes));
    QVERIFY(totalBytes > 0);
    QVERIFY(freeBytes <= totalBytes);
}

void tst_huxFileSystemHelper::privateFolderIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("mode");
    QTest::newRow("none: made, with its parents") << "none" << true << 0700;
    QTest::newRow("own folder others may read: closed to them") << "0755" << true << 0700;
    QTest::newRow("folder others may write") << "0777" << false << 0777;
    QTest::newRow("folder its group may write") << "0770" << false << 0770;
    QTest::newRow("link to a folder") << "link" << false << 0777;
    QTest::newRow("file") << "file" << false << 0644;
}

void tst_huxFileSystemHelper::privateFolderIsTheUsersAlone()
{
    QFETCH(QString, existing);
    QFETCH(bool, taken);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parent/private"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("parent"))));
    const QByteArray native = QFile::encodeName(path);
    if (existing == QLatin1String("link")) {
        QVERIFY(QFile::link(dir.path(), path));
    } else if (existing == QLatin1String("file")) {
        QVERIFY(writeFile(path, "x"));
        QVERIFY(::chmod(native.constData(), 0644) == 0);
    } else if (existing != QLatin1String("none")) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(::chmod(native.constData(), mode_t(existing.toInt(nullptr, 8))) == 0);
    }
    if (!taken)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Not a folder that only this user may write"));
    QCOMPARE(huxFileSystemHelper::createPrivateFolder(path), taken);
    QCOMPARE(int(modeOf(path)), mode);
}

void tst_huxFileSystemHelper::uniquePrivateFilesAreNew()
{
    QTemporaryDir dir;
    QFile first, second;
    const QString prefix = QStringLiteral("rec-");
    const QString suffix = QStringLiteral(".xml");
    const QString firstPath =
        huxFileSystemHelper::createUniquePrivateFile(dir.path(), prefix, suffix, &first);
    const QString secondPath =
        huxFileSystemHelper::createUniquePrivateFile(dir.path(), prefix, suffix, &second);
    QVERIFY(first.isOpen() && second.isOpen());
    QVERIFY(firstPath != secondPath);
    QVERIFY(QRegularExpression(QStringLiteral("^%1/rec-[0-9a-z]{13}\\.xml$")
                                   .arg(QRegularExpression::escape(dir.path())))
                .match(firstPath)
                .hasMatch());
    QCOMPARE(int(modeOf(firstPath)), 0600);
    QCOMPARE(first.write("abc"), qint64(3));
    first.close();
    QCOMPARE(QFileInfo(firstPath).size(), qint64(3));

    // the cause of a failure, not what logging left in errno
    QFile missing;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Cannot create private file .*: No such file or "
                                            "directory$"));
    QVERIFY(huxFileSystemHelper::createUniquePrivateFile(dir.filePath(QStringLiteral("none")),
                                                         prefix, QString(), &missing)
                .isEmpty());
    QVERIFY(!missing.isOpen());
}

void tst_huxFileSystemHelper::privateFileIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("existing"); // what is at the file's place before
    QTest::addColumn<int>("mode"); // the open mode
    QTest::addColumn<QString>("refusal"); // empty: opened
    QTest::addColumn<int>("modeAfter"); // of the file's place, 0 for none

    const int append = int(QIODevice::WriteOnly | QIODevice::Append);
    const int read = int(QIODevice::ReadOnly);
    QTest::newRow("none: made for its owner") << "none" << append << QString() << 0600;
    QTest::newRow("own file open to others: closed to them")
        << "0644" << append << QString() << 0600;
    QTest::newRow("own file open to others, read") << "0664" << read << QString() << 0600;
    QTest::newRow("own private file") << "0600" << append << QString() << 0600;
    QTest::newRow("none, read: not made") << "none" << read << "it cannot be opened" << 0;
    QTest::newRow("link to a file") << "link" << append << "it is a symbolic link" << 0777;
    QTest::newRow("dangling link") << "dangling" << append << "it is a symbolic link" << 0777;
    QTest::newRow("pipe") << "pipe" << append << "it is no regular file" << 0600;
    QTest::newRow("folder") << "folder" << read << "it is no regular file" << 0700;
    QTest::newRow("folder others may write")
        << "shared folder" << append << "its folder is not one that only this user may write" << 0;
    QTest::newRow("folder a link")
        << "folder link" << append << "its folder cannot be opened without following a link" << 0;
    if (::geteuid() == 0)
        QTest::newRow("file of another user")
            << "foreign" << append << "it belongs to another user" << 0644;
}

// The settings and the log: made for their owner alone, narrowed when they
// were open to others, and nothing planted in their place is used.
void tst_huxFileSystemHelper::privateFileIsTheUsersAlone()
{
    QFETCH(QString, existing);
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    QFETCH(int, modeAfter);

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(writeFile(target, "target\n"));
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    const QByteArray earlier("earlier\n");
    if (existing == QLatin1String("shared folder"))
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    if (existing == QLatin1String("folder link")) {
        const QString linked = dir.filePath(QStringLiteral("linked"));
        QVERIFY(QFile::link(folder, linked));
        folder = linked;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("a.log"));
    const QByteArray native = QFile::encodeName(path);
    if (existing.startsWith(QLatin1Char('0')) || existing == QLatin1String("foreign")) {
        QVERIFY(writeFile(path, earlier));
        QCOMPARE(::chmod(native.constData(),
                         existing == QLatin1String("foreign") ? 0644
                                                              : mode_t(existing.toInt(nullptr, 8))),
                 0);
        if (existing == QLatin1String("foreign"))
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    } else if (existing == QLatin1String("link")) {
        QVERIFY(QFile::link(target, path));
    } else if (existing == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), path));
    } else if (existing == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (existing == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chmod(native.constData(), 0700), 0);
    }

    if (!refusal.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^Not using the file \".*a\\.log\": ")
                               + QRegularExpression::escape(refusal)));
    else if (existing == QLatin1String("0644") || existing == QLatin1String("0664"))
        QTest::ignoreMessage(
            QtInfoMsg,
            QRegularExpression(
                QStringLiteral("was open to other users \\(mode 0%1\\)").arg(existing.mid(1))));
    QFile file;
    QCOMPARE(huxFileSystemHelper::openPrivateFile(path, &file, QIODevice::OpenMode(mode)),
             refusal.isEmpty());
    QCOMPARE(file.isOpen(), refusal.isEmpty());
    QCOMPARE(int(modeOf(path)), modeAfter);
    // nothing reached through a link is touched
    QCOMPARE(huxFileSystemHelper::readFile(target), QByteArray("target\n"));
    QCOMPARE(int(modeOf(target)), 0644);
    if (!refusal.isEmpty())
        return;
    if (mode & QIODevice::Append) {
        QCOMPARE(file.write("new\n"), qint64(4));
        file.close();
        QCOMPARE(huxFileSystemHelper::readFile(path),
                 (existing == QLatin1String("none") ? QByteArray() : earlier) + "new\n");
    } else {
        QCOMPARE(file.readAll(), earlier);
    }
}

QTEST_GUILESS_MAIN(tst_huxFileSystemHelper)
#include "tst_huxFileSystemHelper.moc"
