#include "huxFileSystemKey.h"

#include <QDir>
#include <QTest>

// Which mount a path lies on, found from the mount table alone: spellings of
// one folder meet, neighbouring and nested mounts stay apart.
class tst_huxFileSystemKey : public QObject
{
    Q_OBJECT
private slots:
    void mountOfPath_data();
    void mountOfPath();
    void thisProcessesMountTable();
};

namespace {
// a root, a disc with a mount inside it, a disc whose folder holds a blank,
// a neighbour whose name extends the disc's, and two mounts stacked on /mnt
const QByteArray mountInfo = "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "2 1 11:0 / /media/cd ro,relatime shared:2 - iso9660 /dev/sr0 ro\n"
                             "3 1 11:1 / /media/cd\\040rom ro - iso9660 /dev/sr1 ro\n"
                             "4 2 0:40 / /media/cd/inner rw - tmpfs tmpfs rw\n"
                             "5 1 0:41 / /media/cdx rw - tmpfs tmpfs rw\n"
                             "6 1 8:17 / /mnt rw - ext4 /dev/sdb1 rw\n"
                             "7 1 0:42 / /mnt rw - fuse.huxStallingFs huxstall rw\n";
} // namespace

void tst_huxFileSystemKey::mountOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("mount point") << "/media/cd"
                                 << "mount 2";
    QTest::newRow("trailing slash") << "/media/cd/"
                                    << "mount 2";
    QTest::newRow("doubled slashes and dots") << "/media//cd/./IMAGES/."
                                              << "mount 2";
    QTest::newRow("out of a nested mount by ..") << "/media/cd/inner/../DICOMDIR"
                                                 << "mount 2";
    QTest::newRow("nested mount") << "/media/cd/inner/file"
                                  << "mount 4";
    QTest::newRow("name extending a mount point") << "/media/cdx/DICOMDIR"
                                                  << "mount 5";
    QTest::newRow("blank in the mount point") << "/media/cd rom/DICOMDIR"
                                              << "mount 3";
    QTest::newRow("stacked mounts: the last") << "/mnt/DICOMDIR"
                                              << "mount 7";
    QTest::newRow("device node of a mount") << "/dev/sr0"
                                            << "mount 2";
    QTest::newRow("device node mounted nowhere") << "/dev/sr9"
                                                 << "mount 1";
    QTest::newRow("elsewhere") << "/home/user"
                               << "mount 1";
    const QString relative = QDir::current().relativeFilePath(QStringLiteral("/media/cd"));
    QTest::newRow("relative to the working folder") << relative << "mount 2";
    QTest::newRow("relative with ./") << QStringLiteral("./") + relative << "mount 2";
}

void tst_huxFileSystemKey::mountOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QCOMPARE(huxFileSystemKey::of(path, mountInfo), key);
}

void tst_huxFileSystemKey::thisProcessesMountTable()
{
    const QString here = huxFileSystemKey::of(QDir::currentPath());
    QVERIFY(here.startsWith(QLatin1String("mount ")));
    QCOMPARE(huxFileSystemKey::of(QStringLiteral(".")), here);
    QCOMPARE(huxFileSystemKey::of(QDir::currentPath() + QStringLiteral("//./")), here);
    // /proc is a mount of its own
    QVERIFY(huxFileSystemKey::of(QStringLiteral("/proc/self")) != huxFileSystemKey::of("/"));
    // without a mount table the cleaned path itself is the key
    QCOMPARE(huxFileSystemKey::of(QStringLiteral("/media//cd/"), QByteArray()),
             QStringLiteral("path /media/cd"));
}

QTEST_GUILESS_MAIN(tst_huxFileSystemKey)
#include "tst_huxFileSystemKey.moc"
