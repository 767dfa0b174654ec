#include "QSkeletonDataScreenCoordinateMapper.h"

#include <QTest>
#include <limits>

namespace {
const QRect screen(0, 0, 1920, 1080);

// a frame in which the right centred hand moved by `delta` in `dtMs`
QSkeletonData handFrame(const QPointF &delta, qint64 dtMs, double confidence = 1.0,
                        double lastConfidence = 1.0)
{
    QSkeletonData frame;
    frame.setLastTimeStamp(1000);
    frame.setTimeStamp(1000 + dtMs);
    const QPointF last(0.3, 0.3);
    frame.setRightCenteredHand(
        QSkeletonDataPoint(last + delta, last, last, {}, {}, {}, confidence, lastConfidence, 1.0));
    return frame;
}
} // namespace

class tst_QSkeletonDataScreenCoordinateMapper : public QObject
{
    Q_OBJECT
private slots:
    void acceleration_data();
    void acceleration();
    void pointerMoves_data();
    void pointerMoves();
    void normalizedToRect_data();
    void normalizedToRect();
    void initialPosition();
};

void tst_QSkeletonDataScreenCoordinateMapper::acceleration_data()
{
    QTest::addColumn<double>("sensitivity");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("gain");
    QTest::newRow("below 0.01") << 1.0 << 0.005 << 0.0;
    QTest::newRow("0.5") << 1.0 << 0.5 << 0.25;
    QTest::newRow("1") << 1.0 << 1.0 << 1.0;
    QTest::newRow("fast") << 1.0 << 7.0 << 1.0;
    QTest::newRow("sensitivity 2") << 2.0 << 0.4 << 0.64;
    QTest::newRow("sensitivity 0.5") << 0.5 << 1.0 << 0.25;
}

void tst_QSkeletonDataScreenCoordinateMapper::acceleration()
{
    QFETCH(double, sensitivity);
    QFETCH(double, speed);
    QFETCH(double, gain);
    QSkeletonDataScreenCoordinateMapper mapper(QSkeletonData::RightCenteredHand);
    QCOMPARE(mapper.sensitivity(), 1.0);
    QCOMPARE(mapper.speedFactor(), 1.0);
    mapper.setSensitivity(sensitivity);
    QVERIFY(qAbs(mapper.accelerationMapping(speed) - gain) < 1e-12);
}

void tst_QSkeletonDataScreenCoordinateMapper::pointerMoves_data()
{
    QTest::addColumn<double>("speedFactor");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QSkeletonData>("frame");
    QTest::addColumn<bool>("clamp");
    QTest::addColumn<QPointF>("expected"); // normalised
    const QPointF centre(0.5, 0.5);
    QTest::newRow("too slow to move")
        << 1.0 << centre << handFrame({ 0.005, 0 }, 1000) << true << centre;
    // 0.5 a second: gain 0.25
    QTest::newRow("half speed") << 1.0 << centre << handFrame({ 0.04, 0 }, 80) << true
                                << QPointF(0.51, 0.5);
    QTest::newRow("fast: gain 1") << 1.0 << centre << handFrame({ 0.1, 0.1 }, 33) << true
                                  << QPointF(0.6, 0.6);
    QTest::newRow("speed factor") << 0.5 << centre << handFrame({ 0.1, 0 }, 33) << true
                                  << QPointF(0.55, 0.5);
    QTest::newRow("equal time stamps")
        << 1.0 << centre << handFrame({ 0.1, 0 }, 0) << true << centre;
    QTest::newRow("last confidence below 1")
        << 1.0 << centre << handFrame({ 0.1, 0 }, 33, 1.0, 0.9) << true << centre;
    QTest::newRow("confidence below 1")
        << 1.0 << centre << handFrame({ 0.1, 0 }, 33, 0.5) << true << centre;
    QTest::newRow("clamped") << 1.0 << QPointF(0.95, 0.02) << handFrame({ 0.1, -0.1 }, 33) << true
                             << QPointF(1.0, 0.0);
    QTest::newRow("not clamped") << 1.0 << QPointF(0.95, 0.02) << handFrame({ 0.1, -0.1 }, 33)
                                 << false << QPointF(1.05, -0.08);
    QTest::newRow("not a number") << 1.0 << centre
                                  << handFrame({ std::numeric_limits<double>::quiet_NaN(), 0 }, 33)
                                  << false << centre;
}

void tst_QSkeletonDataScreenCoordinateMapper::pointerMoves()
{
    QFETCH(double, speedFactor);
    QFETCH(QPointF, start);
    QFETCH(QSkeletonData, frame);
    QFETCH(bool, clamp);
    QFETCH(QPointF, expected);
    QSkeletonDataScreenCoordinateMapper mapper(QSkeletonData::RightCenteredHand);
    mapper.setSpeedFactor(speedFactor);
    mapper.setInitialPos(start);
    const QPoint pixel = mapper.map(frame, screen, clamp);
    QCOMPARE(pixel, QSkeletonDataScreenCoordinateMapper::mapNormalizedToRect(expected, screen));
    // the position carries over: a frame without motion keeps it
    QCOMPARE(mapper.map(handFrame({}, 33), screen, clamp), pixel);
    QCOMPARE(mapper.initialPos(), start);
}

void tst_QSkeletonDataScreenCoordinateMapper::normalizedToRect_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<QPoint>("clamped");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("centre") << QPointF(0.5, 0.5) << screen << QPoint(960, 540) << QPoint(960, 540);
    QTest::newRow("far corner") << QPointF(1, 1) << screen << QPoint(1920, 1080)
                                << QPoint(1919, 1079);
    QTest::newRow("just below 0") << QPointF(-0.0001, 0) << screen << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("outside") << QPointF(-0.5, 1.5) << screen << QPoint(-960, 1620)
                             << QPoint(0, 1079);
    QTest::newRow("offset rectangle")
        << QPointF(0.5, 0.25) << QRect(100, 50, 200, 100) << QPoint(200, 75) << QPoint(200, 75);
    QTest::newRow("not a number") << QPointF(nan, 0.5) << QRect(100, 50, 200, 100)
                                  << QPoint(100, 100) << QPoint(100, 100);
    QTest::newRow("beyond int") << QPointF(1e12, -1e12) << screen
                                << QPoint(std::numeric_limits<int>::max(),
                                          std::numeric_limits<int>::min())
                                << QPoint(1919, 0);
}

void tst_QSkeletonDataScreenCoordinateMapper::normalizedToRect()
{
    QFETCH(QPointF, point);
    QFETCH(QRect, rect);
    QFETCH(QPoint, expected);
    QFETCH(QPoint, clamped);
    QCOMPARE(QSkeletonDataScreenCoordinateMapper::mapNormalizedToRect(point, rect), expected);
    QCOMPARE(QSkeletonDataScreenCoordinateMapper::mapNormalizedToRectClamped(point, rect), clamped);
}

void tst_QSkeletonDataScreenCoordinateMapper::initialPosition()
{
    QSkeletonDataScreenCoordinateMapper mapper(QSkeletonData::LeftCenteredHand);
    QCOMPARE(mapper.map(QSkeletonData(), screen, true), QPoint(0, 0));
    mapper.setInitialPos(QPointF(0.2, 0.3));
    // the frame moves another part than the mapper's
    QCOMPARE(mapper.map(handFrame({ 0.1, 0.1 }, 33), screen, true), QPoint(384, 324));
}

QTEST_GUILESS_MAIN(tst_QSkeletonDataScreenCoordinateMapper)
#include "tst_QSkeletonDataScreenCoordinateMapper.moc"
