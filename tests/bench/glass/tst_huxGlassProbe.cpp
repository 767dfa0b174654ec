#include "glassTestWindow.h"
#include "huxGlassProbe.h"

#include <QtTest>

#include <malloc.h>
#include <sys/resource.h>

namespace {
constexpr quint32 White = 0xffffff;
constexpr int StartMs = 10000;
// a change the probe misses, or one it sees late, still ends the wait by then
constexpr int ChangeDeadlineMs = 10000;

long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
} // namespace

class tst_huxGlassProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seesTheChange_data();
    void seesTheChange();
    void waitEndsAtItsDeadlineWithoutChange();
    void waitTakesNoMemoryOfItsOwn();

private:
    //! The window white again and at rest, its pixels in *before.
    void restart(QByteArray *before);

    glassTestWindow m_window;
    huxGlassProbe m_probe;
    QSize m_size;
};

void tst_huxGlassProbe::initTestCase()
{
    // Large buffers come fresh from the kernel, mapped and cleared page by
    // page on first use, as they did in the benchmark's waits (the
    // allocator would otherwise keep a freed one for the next).
    QVERIFY(mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1);

    // the whole screen, as the benchmark's client window nearly fills its own
    QVERIFY2(m_window.show(StartMs), "no X server, or the window was not mapped in time");
    m_size = m_window.size();
    QString error;
    QVERIFY2(m_probe.open(&error), qPrintable(error));
    QVERIFY2(m_probe.attach(m_window.id(), &error), qPrintable(error));
    QCOMPARE(m_probe.screenArea(), QRect(QPoint(0, 0), m_size));
}

void tst_huxGlassProbe::restart(QByteArray *before)
{
    m_window.fill(QRect(QPoint(0, 0), m_size), White);
    m_probe.forgetDamage();
    QVERIFY(m_probe.grab(before));
    QCOMPARE(before->size(), m_size.width() * m_size.height() * 4);
}

void tst_huxGlassProbe::seesTheChange_data()
{
    QTest::addColumn<QRect>("area");
    // a probe that compared part of the window would miss a change at its edges
    QTest::newRow("whole window") << QRect(0, 0, -1, -1);
    QTest::newRow("first pixel") << QRect(0, 0, 1, 1);
    QTest::newRow("last pixel") << QRect(-1, -1, 1, 1);
    QTest::newRow("last row") << QRect(0, -1, -1, 1);
}

void tst_huxGlassProbe::seesTheChange()
{
    QFETCH(QRect, area);
    // -1: the window's last column or row, or its whole width or height
    if (area.x() < 0)
        area.moveLeft(m_size.width() - 1);
    if (area.y() < 0)
        area.moveTop(m_size.height() - 1);
    if (area.width() < 0)
        area.setWidth(m_size.width());
    if (area.height() < 0)
        area.setHeight(m_size.height());

    QByteArray before;
    restart(&before);
    const huxGlassProbe::Clock::time_point drawn = huxGlassProbe::Clock::now();
    m_window.fill(area, 0x2080c0);
    huxGlassProbe::Clock::time_point changedAt;
    QVERIFY(m_probe.waitForChange(before, QDeadlineTimer(ChangeDeadlineMs), &changedAt));
    QVERIFY(changedAt >= drawn);
    QVERIFY(changedAt <= huxGlassProbe::Clock::now());
}

void tst_huxGlassProbe::waitEndsAtItsDeadlineWithoutChange()
{
    QByteArray before;
    restart(&before);
    huxGlassProbe::Clock::time_point changedAt;
    QVERIFY(!m_probe.waitForChange(before, QDeadlineTimer(300), &changedAt));
}

void tst_huxGlassProbe::waitTakesNoMemoryOfItsOwn()
{
    // A wait that copied the window's pixels into memory of its own had the
    // kernel map and clear a page at a time, some 2,000 times at 1920x1080:
    // on a busy machine the first look at the screen took 50 to 170 ms, and
    // the answer's damage was read only after it.
    const long windowPages = long(m_size.width()) * m_size.height() * 4 / 4096;
    for (int wait = 0; wait < 2; ++wait) { // the first one runs the code once
        QByteArray before;
        restart(&before);
        m_window.fill(QRect(10, 10, 20, 20), 0x000000);
        const long faultsBefore = minorFaultsOfThisThread();
        huxGlassProbe::Clock::time_point changedAt;
        QVERIFY(m_probe.waitForChange(before, QDeadlineTimer(ChangeDeadlineMs), &changedAt));
        const long faults = minorFaultsOfThisThread() - faultsBefore;
        if (wait == 1)
            QVERIFY2(
                faults < windowPages / 8,
                qPrintable(QStringLiteral("%1 page faults in the wait, the window has %2 pages")
                               .arg(faults)
                               .arg(windowPages)));
    }
}

QTEST_GUILESS_MAIN(tst_huxGlassProbe)
#include "tst_huxGlassProbe.moc"
