#include "QSkeletonDataPoint.h"

#include <QDebug>
#include <QTest>
#include <cmath>

Q_DECLARE_METATYPE(QSkeletonDataPoint)

namespace {
QSkeletonDataPoint samplePoint()
{
    return QSkeletonDataPoint(QPointF(0.5, 0.25), QPointF(0.4, 0.2), QPointF(0.1, 0.1),
                              QVector3D(100, 200, 2000), QVector3D(90, 190, 2010),
                              QVector3D(0, 0, 2100), 1.0, 0.5, 0.0);
}
} // namespace

class tst_QSkeletonDataPoint : public QObject
{
    Q_OBJECT
private slots:
    void defaultPointIsNull();
    void isNullIgnoresConfidence();
    void copiesAreIndependentParentlessObjects();
    void positionTypeSelects();
    void equality_data();
    void equality();
    void arithmetic();
    void debugOutput();
};

void tst_QSkeletonDataPoint::defaultPointIsNull()
{
    const QSkeletonDataPoint point;
    QVERIFY(point.isNull());
    QCOMPARE(point.confidence(), 0.0);
    QCOMPARE(point, QSkeletonDataPoint());
    QVERIFY(!samplePoint().isNull());
}

void tst_QSkeletonDataPoint::isNullIgnoresConfidence()
{
    QSkeletonDataPoint point;
    point.setConfidence(1.0);
    QVERIFY(point.isNull());
    point.setFirstVec(QVector3D(0, 0, 1));
    QVERIFY(!point.isNull());
}

void tst_QSkeletonDataPoint::copiesAreIndependentParentlessObjects()
{
    QObject owner;
    QSkeletonDataPoint original = samplePoint();
    original.setParent(&owner);
    QSkeletonDataPoint copy(original);
    QVERIFY(!copy.parent());
    QCOMPARE(copy, original);
    copy.setVec(QVector3D());
    QCOMPARE(original.vec(), QVector3D(100, 200, 2000));

    QSkeletonDataPoint assigned;
    assigned = original;
    QCOMPARE(assigned, original);
    QVERIFY(!assigned.parent());
}

void tst_QSkeletonDataPoint::positionTypeSelects()
{
    const QSkeletonDataPoint point = samplePoint();
    QCOMPARE(point.pos(QSkeletonDataPoint::Last), QPointF(0.4, 0.2));
    QCOMPARE(point.vec(QSkeletonDataPoint::First), QVector3D(0, 0, 2100));
    QCOMPARE(point.confidence(QSkeletonDataPoint::Last), 0.5);
    QCOMPARE(point.confidence(QSkeletonDataPoint::First), 0.0);
    // any other value is the current one
    const auto unknown = QSkeletonDataPoint::PositionType(7);
    QCOMPARE(point.pos(unknown), point.pos());
    QCOMPARE(point.vec(unknown), point.vec());
    QCOMPARE(point.confidence(unknown), 1.0);
}

void tst_QSkeletonDataPoint::equality_data()
{
    QTest::addColumn<QSkeletonDataPoint>("other");
    QTest::addColumn<bool>("equal");
    QSkeletonDataPoint p = samplePoint();
    p.setLastPos(p.lastPos() + QPointF(1e-13, -1e-13));
    QTest::newRow("position 1e-13 off") << p << true;
    p = samplePoint();
    p.setFirstPos(p.firstPos() + QPointF(0, 1e-11));
    QTest::newRow("position 1e-11 off") << p << false;
    p = samplePoint();
    p.setLastVec(QVector3D(std::nextafter(90.0f, 100.0f), 190, 2010));
    QTest::newRow("vector one float step off") << p << false;
    p = samplePoint();
    p.setFirstConfidence(1e-15);
    QTest::newRow("confidence off") << p << false;
}

void tst_QSkeletonDataPoint::equality()
{
    QFETCH(QSkeletonDataPoint, other);
    QFETCH(bool, equal);
    QCOMPARE(samplePoint() == other, equal);
    QCOMPARE(other != samplePoint(), !equal);
}

void tst_QSkeletonDataPoint::arithmetic()
{
    const QSkeletonDataPoint a(QPointF(0.5, 0.5), QPointF(0.2, 0), QPointF(), QVector3D(1, 2, 3),
                               QVector3D(), QVector3D(1, 1, 1), 1.0, 1.0, 0.0);
    const QSkeletonDataPoint b(QPointF(0.25, 0.5), QPointF(), QPointF(1, 1), QVector3D(1, 1, 1),
                               QVector3D(0, 0, 4), QVector3D(), 0.0, 0.5, 0.0);

    const QSkeletonDataPoint sum = a + b;
    QCOMPARE(sum.pos(), QPointF(0.75, 1.0));
    QCOMPARE(sum.firstPos(), QPointF(1, 1));
    QCOMPARE(sum.vec(), QVector3D(2, 3, 4));
    QCOMPARE(sum.lastVec(), QVector3D(0, 0, 4));
    QCOMPARE(sum.confidence(), 0.5);
    QCOMPARE(sum.lastConfidence(), 0.75);

    // the difference also takes the mean of the confidences
    const QSkeletonDataPoint difference = a - b;
    QCOMPARE(difference.pos(), QPointF(0.25, 0.0));
    QCOMPARE(difference.vec(), QVector3D(0, 1, 2));
    QCOMPARE(difference.firstVec(), QVector3D(1, 1, 1));
    QCOMPARE(difference.confidence(), 0.5);
    QCOMPARE(difference.lastConfidence(), 0.75);

    const QSkeletonDataPoint scaled = a * 2.0;
    QCOMPARE(scaled.lastPos(), QPointF(0.4, 0));
    QCOMPARE(scaled.vec(), QVector3D(2, 4, 6));
    QCOMPARE(scaled.firstVec(), QVector3D(2, 2, 2));
    QCOMPARE(scaled.confidence(), 1.0);
    QCOMPARE(scaled.firstConfidence(), 0.0);
}

void tst_QSkeletonDataPoint::debugOutput()
{
    const QSkeletonDataPoint point(QPointF(0.5, 0.25), QPointF(), QPointF(), QVector3D(1, 2, 3),
                                   QVector3D(), QVector3D(), 1.0, 0.0, 0.0);
    QString byReference;
    QDebug(&byReference) << point;
    QCOMPARE(
        byReference,
        QStringLiteral("(Current: QPointF(0.5,0.25), Last: QPointF(0,0), First: QPointF(0,0))\n"
                       "(Current: QVector3D(1, 2, 3), Last: QVector3D(0, 0, 0), "
                       "First: QVector3D(0, 0, 0))\n"));
    QString byPointer;
    QDebug(&byPointer) << &point;
    QCOMPARE(byPointer,
             QStringLiteral("(Current:QPointF(0.5,0.25), Last:QPointF(0,0), First:QPointF(0,0))"
                            "(Current:QVector3D(1, 2, 3), Last: QVector3D(0, 0, 0), "
                            "First: QVector3D(0, 0, 0))\n"));
    QString null;
    QDebug(&null) << static_cast<const QSkeletonDataPoint *>(nullptr);
    QCOMPARE(null, QStringLiteral("NULL QSkeletonDataPoint"));
}

QTEST_APPLESS_MAIN(tst_QSkeletonDataPoint)
#include "tst_QSkeletonDataPoint.moc"
