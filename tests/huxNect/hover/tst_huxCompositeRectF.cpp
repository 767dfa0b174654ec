#include "huxCompositeRectF.h"

#include <QTest>

using Pair = huxCompositeRectF::InputOutputRectF;
Q_DECLARE_METATYPE(Pair)

class tst_huxCompositeRectF : public QObject
{
    Q_OBJECT
private slots:
    void clamp_data();
    void clamp();
    void copiesAreIndependent();
};

void tst_huxCompositeRectF::clamp_data()
{
    QTest::addColumn<QList<Pair>>("pairs");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("clamped");
    const QRectF none;
    QTest::newRow("no pairs") << QList<Pair>() << QPointF(150, -5) << QPointF(150, -5);
    QTest::newRow("null input holds every point")
        << QList<Pair> { { none, QRectF(0, 0, 100, 100) } } << QPointF(150, -5) << QPointF(99, 0);
    QTest::newRow("inside stays") << QList<Pair> { { none, QRectF(0, 0, 100, 100) } }
                                  << QPointF(50, 60) << QPointF(50, 60);
    QTest::newRow("pairs apply in turn")
        << QList<Pair> { { QRectF(0, 0, 100, 100), QRectF(10, 10, 20, 20) },
                         { QRectF(20, 20, 20, 20), QRectF(0, 0, 5, 5) } }
        << QPointF(50, 50) << QPointF(4, 4);
    QTest::newRow("outside the input")
        << QList<Pair> { { QRectF(0, 0, 10, 10), QRectF(0, 0, 5, 5) } } << QPointF(50, 50)
        << QPointF(50, 50);
    QTest::newRow("null output skipped")
        << QList<Pair> { { none, QRectF(5, 5, 0, 0) } } << QPointF(50, 50) << QPointF(50, 50);
    QTest::newRow("zero width is not null")
        << QList<Pair> { { none, QRectF(5, 0, 0, 10) } } << QPointF(50, 50) << QPointF(5, 9);
}

void tst_huxCompositeRectF::clamp()
{
    QFETCH(QList<Pair>, pairs);
    QFETCH(QPointF, point);
    QFETCH(QPointF, clamped);
    QCOMPARE(huxCompositeRectF(pairs).clamp(point), clamped);
}

void tst_huxCompositeRectF::copiesAreIndependent()
{
    QObject parent;
    auto *original = new huxCompositeRectF({ { QRectF(), QRectF(0, 0, 10, 10) } });
    original->setParent(&parent);
    huxCompositeRectF copy(*original);
    QVERIFY(!copy.parent());
    *original = huxCompositeRectF();
    QCOMPARE(copy.clamp(QPointF(50, 50)), QPointF(9, 9));
    QCOMPARE(original->clamp(QPointF(50, 50)), QPointF(50, 50));
}

QTEST_GUILESS_MAIN(tst_huxCompositeRectF)
#include "tst_huxCompositeRectF.moc"
