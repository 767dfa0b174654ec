#include "QVeltapTouchCoordinateMapper.h"

#include <QTest>

class tst_QVeltapTouchCoordinateMapper : public QObject
{
    Q_OBJECT
private slots:
    void firstPointIsClampedThenMovesByGain();
};

void tst_QVeltapTouchCoordinateMapper::firstPointIsClampedThenMovesByGain()
{
    QVeltapTouchCoordinateMapper mapper;
    mapper.setCompositeRect(huxCompositeRectF({ { QRectF(), QRectF(0, 0, 12, 100) } }));
    QCOMPARE(mapper.compositeRect().clamp(QPointF(50, 5)), QPointF(11, 5));

    QCOMPARE(mapper.map(QPointF(10, 10), 1), QPointF(10, 10));
    QCOMPARE(mapper.map(QPointF(15, 10), 1), QPointF(15, 10)); // moved, not clamped again
    QCOMPARE(mapper.map(QPointF(30, 10), 0), QPointF(15, 10)); // held, but (30, 10) is taken
    QCOMPARE(mapper.map(QPointF(31, 10), 1), QPointF(16, 10));
    QCOMPARE(mapper.map(QPointF(41, 20), 0.5), QPointF(21, 15));

    mapper.reset();
    QCOMPARE(mapper.map(QPointF(40, 40), 1), QPointF(11, 40)); // placed afresh, clamped
}

QTEST_GUILESS_MAIN(tst_QVeltapTouchCoordinateMapper)
#include "tst_QVeltapTouchCoordinateMapper.moc"
