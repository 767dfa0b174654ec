#include "huxDeviceChangeEvent.h"
#include "huxDeviceWatcher.h"
#include "huxDiscFixture.h"
#include "huxMountTable.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// records the change events it receives, in order
class EventRecorder : public QObject
{
public:
    QStringList received;
    bool event(QEvent *event) override
    {
        if (event->type() != huxDeviceChangeEvent::registeredType())
            return QObject::event(event);
        auto *change = static_cast<huxDeviceChangeEvent *>(event);
        received.append(QStringLiteral("%1 %2").arg(change->action()).arg(change->device()));
        return true;
    }
};
} // namespace

// The device watcher against real mounts of disc images, and the mount table it reads.
class tst_huxDeviceWatcher : public QObject
{
    Q_OBJECT
private slots:
    void mountTableParsing();
    void singletonLifecycle();
    void reportsMountsAndUnmounts();
};

void tst_huxDeviceWatcher::mountTableParsing()
{
    const QList<huxMountEntry> entries =
        huxMountTable::parse("/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
                             "tmpfs /tmp tmpfs rw 0 0\n"
                             "\n"
                             "/dev/loop3 /mnt/back\\134slash squashfs ro 0 0\n");
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).mountPoint, QStringLiteral("/media/cd rom"));
    QVERIFY(entries.at(0).isBlockDevice());
    QVERIFY(!entries.at(1).isBlockDevice());
    QCOMPARE(entries.at(2).mountPoint, QStringLiteral("/mnt/back\\slash"));
    QCOMPARE(entries.at(2).fileSystem, QStringLiteral("squashfs"));
}

void tst_huxDeviceWatcher::singletonLifecycle()
{
    QVERIFY(huxDeviceWatcher::isSingletonNull());
    huxDeviceWatcher *watcher = huxDeviceWatcher::instance();
    QCOMPARE(huxDeviceWatcher::instance(), watcher);
    QVERIFY(!watcher->isRunning());
    QVERIFY(watcher->stop()); // never started
    QVERIFY(!watcher->isRunning());
    huxDeviceWatcher::destroy();
    QVERIFY(huxDeviceWatcher::isSingletonNull());
}

void tst_huxDeviceWatcher::reportsMountsAndUnmounts()
{
    if (!huxDiscFixture::canMount())
        QSKIP(qPrintable(huxDiscFixture::cannotMountReason()));
    QTemporaryDir content;
    QFile file(content.filePath("DICOMDIR"));
    QVERIFY(file.open(QIODevice::WriteOnly));

    huxDeviceWatcher *watcher = huxDeviceWatcher::instance();
    EventRecorder first, second;
    auto *gone = new EventRecorder;
    watcher->appendEventReceiver(&first);
    watcher->appendEventReceiver(gone);
    watcher->appendEventReceiver(&second);
    delete gone; // a receiver that no longer exists gets nothing, and nothing breaks
    QVERIFY(watcher->start());
    QVERIFY(watcher->isRunning());
    QSignalSpy added(watcher, &huxDeviceWatcher::deviceAdded);
    QSignalSpy removed(watcher, &huxDeviceWatcher::deviceRemoved);

    huxDiscFixture::Mount a, b;
    QVERIFY(a.mountImage(content.path()));
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
    QVERIFY(b.mountImage(content.path(), huxDiscFixture::Mount::Ext2));
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 10000);
    QCOMPARE(added.at(0).at(0).toString(), a.mountPoint());
    QCOMPARE(added.at(1).at(0).toString(), b.mountPoint());
    QVERIFY(a.unmount());
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 10000);
    QCOMPARE(removed.at(0).at(0).toString(), a.mountPoint());

    const QStringList expected = { "0 " + a.mountPoint(), "0 " + b.mountPoint(),
                                   "1 " + a.mountPoint() };
    QTRY_COMPARE_WITH_TIMEOUT(first.received, expected, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(second.received, expected, 10000);

    // a stopped watcher reports nothing
    QVERIFY(watcher->stop());
    QVERIFY(b.unmount());
    QTest::qWait(200);
    QCOMPARE(removed.count(), 1);
    huxDeviceWatcher::destroy();
}

HUX_MOUNTING_TEST_MAIN(tst_huxDeviceWatcher)
#include "tst_huxDeviceWatcher.moc"
