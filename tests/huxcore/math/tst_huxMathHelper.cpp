#include "huxMathHelper.h"

#include <QTest>
#include <QtMath>
#include <cmath>

class tst_huxMathHelper : public QObject
{
    Q_OBJECT
private slots:
    void direction_data();
    void direction();
    void angle_data();
    void angle();
    void areColinear_data();
    void areColinear();
    void areCoplanar_data();
    void areCoplanar();
    void clamp_data();
    void clamp();
};

void tst_huxMathHelper::direction_data()
{
    QTest::addColumn<QVector3D>("from");
    QTest::addColumn<QVector3D>("to");
    QTest::addColumn<QVector3D>("expected");
    QTest::newRow("long step is a unit vector")
        << QVector3D(1, 2, 3) << QVector3D(1, 2, 503) << QVector3D(0, 0, 1);
    QTest::newRow("points from first to second")
        << QVector3D(3, 0, 0) << QVector3D(0, 4, 0) << QVector3D(-0.6f, 0.8f, 0);
    QTest::newRow("same point") << QVector3D(5, 5, 5) << QVector3D(5, 5, 5) << QVector3D();
}

void tst_huxMathHelper::direction()
{
    QFETCH(QVector3D, from);
    QFETCH(QVector3D, to);
    QFETCH(QVector3D, expected);
    QCOMPARE(huxMathHelper::direction(from, to), expected);
}

void tst_huxMathHelper::angle_data()
{
    QTest::addColumn<QVector3D>("a2");
    QTest::addColumn<QVector3D>("b2");
    QTest::addColumn<double>("cosine");
    // both directions start at the origin
    QTest::newRow("same way, other lengths") << QVector3D(2, 0, 0) << QVector3D(7, 0, 0) << 1.0;
    QTest::newRow("perpendicular") << QVector3D(0, 3, 0) << QVector3D(0, 0, -1) << 0.0;
    QTest::newRow("opposite") << QVector3D(0, 1, 0) << QVector3D(0, -9, 0) << -1.0;
    QTest::newRow("60 degrees") << QVector3D(1, 0, 0) << QVector3D(1, std::sqrt(3.0f), 0) << 0.5;
    QTest::newRow("no direction") << QVector3D() << QVector3D(1, 0, 0) << 0.0;
}

void tst_huxMathHelper::angle()
{
    QFETCH(QVector3D, a2);
    QFETCH(QVector3D, b2);
    QFETCH(double, cosine);
    const double result = huxMathHelper::angle(QVector3D(), a2, QVector3D(), b2);
    QVERIFY2(qAbs(result - cosine) < 1e-6, qPrintable(QString::number(result)));
}

void tst_huxMathHelper::areColinear_data()
{
    QTest::addColumn<QVector3D>("c");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("colinear");
    // a at the origin, b at (1, 0, 0); c bends the line by its angle
    const auto bent = [](double degrees) {
        const double r = qDegreesToRadians(degrees);
        return QVector3D(1.0f + float(std::cos(r)), float(std::sin(r)), 0.0f);
    };
    QTest::newRow("straight, strictest tolerance") << QVector3D(2, 0, 0) << 1.0 << true;
    QTest::newRow("bent 30 degrees, tolerance 0.7") << bent(30) << 0.7 << true;
    QTest::newRow("bent 60 degrees, tolerance 0.7") << bent(60) << 0.7 << false;
    QTest::newRow("bent just under 60 degrees, tolerance 0.5") << bent(59.9) << 0.5 << true;
    QTest::newRow("folded back") << QVector3D(0.5f, 0, 0) << 0.7 << false;
    QTest::newRow("c on b") << QVector3D(1, 0, 0) << 0.0 << false;
}

void tst_huxMathHelper::areColinear()
{
    QFETCH(QVector3D, c);
    QFETCH(double, tolerance);
    QFETCH(bool, colinear);
    QCOMPARE(huxMathHelper::areColinear(QVector3D(), QVector3D(1, 0, 0), c, tolerance), colinear);
}

void tst_huxMathHelper::areCoplanar_data()
{
    QTest::addColumn<QVector3D>("w");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("coplanar");
    // u = x axis, v = y axis (lengths do not matter)
    QTest::newRow("in the plane") << QVector3D(3, -2, 0) << 0.0 << true;
    QTest::newRow("perpendicular") << QVector3D(0, 0, 5) << 0.99 << false;
    QTest::newRow("slightly out, within tolerance") << QVector3D(1, 0, 0.05f) << 0.1 << true;
    QTest::newRow("slightly out, strict") << QVector3D(1, 0, 0.05f) << 0.01 << false;
    QTest::newRow("null vector") << QVector3D() << 0.0 << true;
}

void tst_huxMathHelper::areCoplanar()
{
    QFETCH(QVector3D, w);
    QFETCH(double, tolerance);
    QFETCH(bool, coplanar);
    QCOMPARE(huxMathHelper::areCoplanar(QVector3D(10, 0, 0), QVector3D(0, 0.5f, 0), w, tolerance),
             coplanar);
}

void tst_huxMathHelper::clamp_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("inside") << 0.25 << 0.25;
    QTest::newRow("at the minimum") << 0.0 << 0.0;
    QTest::newRow("at the maximum") << 1.0 << 1.0;
    QTest::newRow("below") << -0.5 << 0.0;
    QTest::newRow("above") << 1.5 << 1.0;
}

void tst_huxMathHelper::clamp()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(huxMathHelper::clamp(value, 0.0, 1.0), expected);
}

QTEST_APPLESS_MAIN(tst_huxMathHelper)
#include "tst_huxMathHelper.moc"
