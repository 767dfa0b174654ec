#include "QVeltapTouchCoordinateMapper.h"
#include "huxHoverFingerCursors_p.h"

#include <QPointer>
#include <QTest>

using Cursors = huxHoverFingerCursors;

namespace {
// only points with x and y in [0, 100) pass unchanged
huxCompositeRectF hundredSquare()
{
    return huxCompositeRectF({ { QRectF(), QRectF(0, 0, 100, 100) } });
}
} // namespace

// Each finger's cursor starts clamped where the finger is and then follows
// its moves; a cursor outlives its finger for a few frames, and for as long
// as the finger is in a running sequence.
class tst_huxHoverFingerCursors : public QObject
{
    Q_OBJECT
private slots:
    void placedCursorIsClampedThenFollowsTheFinger();
    void clampRectReachesEveryCursor();
    void cursorOutlivesItsFinger_data();
    void cursorOutlivesItsFinger();
};

void tst_huxHoverFingerCursors::placedCursorIsClampedThenFollowsTheFinger()
{
    QObject parent;
    Cursors cursors(&parent);
    cursors.setClampRect(hundredSquare());
    QCOMPARE(cursors.place(1, QPointF(150, 20), 1.0), QPointF(99, 20));
    // later points move the cursor by their displacement, unclamped
    QCOMPARE(cursors.map(1, QPointF(170, 30), 1.0), QPointF(119, 30));
    QCOMPARE(cursors.map(1, QPointF(200, 80), 0.0), QPointF(119, 30));
    // each finger has its own cursor, a child of the given parent
    QCOMPARE(cursors.place(2, QPointF(-5, 50), 1.0), QPointF(0, 50));
    QCOMPARE(cursors.map(1, QPointF(210, 80), 1.0), QPointF(129, 30));
    QCOMPARE(parent.findChildren<QVeltapTouchCoordinateMapper *>().size(), 2);
    // placed again, a cursor starts afresh
    QCOMPARE(cursors.place(1, QPointF(10, 10), 1.0), QPointF(10, 10));
}

void tst_huxHoverFingerCursors::clampRectReachesEveryCursor()
{
    QObject parent;
    Cursors cursors(&parent);
    QVeltapTouchCoordinateMapper *made = cursors.mapperFor(3);
    QCOMPARE(made->compositeRect().clamp(QPointF(500, 500)), QPointF(500, 500));
    cursors.setClampRect(hundredSquare());
    QCOMPARE(made->compositeRect().clamp(QPointF(500, 500)), QPointF(99, 99));
    QCOMPARE(cursors.clampRect().clamp(QPointF(-1, 500)), QPointF(0, 99));
    QCOMPARE(cursors.mapperFor(3), made);
}

void tst_huxHoverFingerCursors::cursorOutlivesItsFinger_data()
{
    QTest::addColumn<int>("framesMissing");
    QTest::addColumn<bool>("inSequence");
    QTest::addColumn<bool>("kept");
    const int grace = int(Cursors::graceFrames);
    QTest::newRow("missing one frame") << 1 << false << true;
    QTest::newRow("missing for the grace frames") << grace << false << true;
    QTest::newRow("missing one frame longer") << grace + 1 << false << false;
    QTest::newRow("in a sequence, missing long") << 10 * grace << true << true;
}

void tst_huxHoverFingerCursors::cursorOutlivesItsFinger()
{
    QFETCH(int, framesMissing);
    QFETCH(bool, inSequence);
    QFETCH(bool, kept);
    QObject parent;
    Cursors cursors(&parent);
    QPointer<QVeltapTouchCoordinateMapper> lost = cursors.mapperFor(1);
    QPointer<QVeltapTouchCoordinateMapper> staying = cursors.mapperFor(2);
    cursors.endFrame({ 1, 2 }, {});
    const QSet<int> running = inSequence ? QSet<int> { 1 } : QSet<int> {};
    for (int i = 0; i < framesMissing; ++i)
        cursors.endFrame({ 2 }, running);
    QCOMPARE(!lost.isNull(), kept);
    QVERIFY(staying);
    QCOMPARE(parent.findChildren<QVeltapTouchCoordinateMapper *>().size(), kept ? 2 : 1);
}

QTEST_GUILESS_MAIN(tst_huxHoverFingerCursors)
#include "tst_huxHoverFingerCursors.moc"
