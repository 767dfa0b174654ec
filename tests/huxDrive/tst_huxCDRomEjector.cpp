#include "huxCDRomEjector.h"
#include "huxDiscFixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// The ejector's refusals: drives that cannot lose a medium, and a second
// request while one runs.
class tst_huxCDRomEjector : public QObject
{
    Q_OBJECT
private slots:
    void refusesWhatCannotBeEjected_data();
    void refusesWhatCannotBeEjected();
    void oneEjectAtATime();
    void loopDeviceStaysMounted();
};

void tst_huxCDRomEjector::refusesWhatCannotBeEjected_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("warning");
    QTest::newRow("empty drive") << QString() << "No drive path given, cannot eject drive";
    QTest::newRow("root file system") << "/"
                                      << "Cannot eject.  Drive type is incorrect.";
    QTest::newRow("no such device") << "/dev/nonexistent"
                                    << "Cannot eject.  Drive type is incorrect.";
}

void tst_huxCDRomEjector::refusesWhatCannotBeEjected()
{
    QFETCH(QString, drive);
    QFETCH(QString, warning);
    huxCDRomEjector ejector;
    QSignalSpy completed(&ejector, &huxCDRomEjector::ejectCompleted);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    ejector.requestEject(drive, true);
    // a blocking request returns after the eject; the signal comes from the event loop
    QCOMPARE(completed.count(), 0);
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toBool(), false);
    QVERIFY(!ejector.ejectIsActive());
}

void tst_huxCDRomEjector::oneEjectAtATime()
{
    huxCDRomEjector ejector;
    QSignalSpy completed(&ejector, &huxCDRomEjector::ejectCompleted);
    QTest::ignoreMessage(QtWarningMsg, "No drive path given, cannot eject drive");
    QTest::ignoreMessage(QtWarningMsg, "Eject process currently running, ignoring new request");
    // The first eject finishes before the second request, so its warning
    // (logged on a pool thread) cannot race the refusal logged here: the
    // test's message filter is not thread-safe. The ejector stays busy until
    // its completion reaches the event loop.
    ejector.requestEject(QString(), true);
    QVERIFY(ejector.ejectIsActive());
    ejector.requestEject(QStringLiteral("/"));
    QTRY_VERIFY(!ejector.ejectIsActive());
    QTest::qWait(50);
    QCOMPARE(completed.count(), 1);
}

void tst_huxCDRomEjector::loopDeviceStaysMounted()
{
    if (!huxDiscFixture::canMount())
        QSKIP(qPrintable(huxDiscFixture::cannotMountReason()));
    QTemporaryDir content;
    huxDiscFixture::Mount image;
    QVERIFY(image.mountImage(content.path()));
    huxCDRomEjector ejector;
    QSignalSpy completed(&ejector, &huxCDRomEjector::ejectCompleted);
    // a disc image is not removable: refused before anything is unmounted
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Cannot eject.  Drive type is incorrect."));
    ejector.requestEject(image.mountPoint());
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toBool(), false);
    QVERIFY(image.unmount()); // it was still mounted
}

HUX_MOUNTING_TEST_MAIN(tst_huxCDRomEjector)
#include "tst_huxCDRomEjector.moc"
