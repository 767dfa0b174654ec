#include "QAbstractVeltapTouchController.h"
#include "huxHoverSettings_p.h"

#include <QTest>

using C = QVeltapTouchDataController;

// The advanced settings reach their own field, whatever their type, and each
// role keeps its own stored settings, sensor id and calibration.
class tst_huxHoverSettings : public QObject
{
    Q_OBJECT
private slots:
    void valuesReachTheirField_data();
    void valuesReachTheirField();
    void rolesAreStoredApart();
};

void tst_huxHoverSettings::valuesReachTheirField_data()
{
    QTest::addColumn<int>("name");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("real") << int(C::FingerSlope) << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("real from text") << int(C::TiltAngle) << QVariant("12.25") << QVariant(12.25);
    QTest::newRow("int") << int(C::HandSegmentationMode) << QVariant(3) << QVariant(3);
    QTest::newRow("int rounded from real")
        << int(C::SensorViewDirection) << QVariant(2.9) << QVariant(3);
    QTest::newRow("bool") << int(C::AutomaticHandArea) << QVariant(true) << QVariant(true);
    QTest::newRow("bool from an int")
        << int(C::AutomaticHandArea) << QVariant(0) << QVariant(false);
    QTest::newRow("beside the parameters")
        << int(C::IntegrationTime) << QVariant(1500) << QVariant(1500);
    QTest::newRow("beside the parameters, rounded from real")
        << int(C::IntegrationTime) << QVariant(99.9) << QVariant(100);
    QTest::newRow("unknown") << 999 << QVariant(7) << QVariant();
    QTest::newRow("just past the last")
        << int(C::AmplitudeThreshold) + 1 << QVariant(5) << QVariant();
}

void tst_huxHoverSettings::valuesReachTheirField()
{
    QFETCH(int, name);
    QFETCH(QVariant, given);
    QFETCH(QVariant, expected);
    huxHoverSettings settings;
    const huxHoverSettings untouched;
    settings.setValue(C::ScreenSettingsNames(name), given);
    const QVariant value = settings.value(C::ScreenSettingsNames(name));
    QCOMPARE(value, expected);
    // stored as the setting's own type, whatever type was given
    QCOMPARE(value.userType(), expected.userType());
    // no other setting moved
    for (int other = C::HandBarycenterMinCutoffFrequency; other <= C::AmplitudeThreshold; ++other) {
        if (other != name) {
            QCOMPARE(settings.value(C::ScreenSettingsNames(other)),
                     untouched.value(C::ScreenSettingsNames(other)));
        }
    }
}

void tst_huxHoverSettings::rolesAreStoredApart()
{
    huxHoverSettings primary;
    primary.setValue(C::FingerSlope, 1.5);
    primary.setValue(C::HistorySize, 3);
    huxHoverSettings secondary;
    secondary.setValue(C::FingerSlope, 4.5);
    secondary.setValue(C::HistorySize, 9);
    QVERIFY(primary.save(C::Primary));
    QVERIFY(secondary.save(C::Secondary));
    QVERIFY(huxHoverSettings::saveRequestedSensorId(C::Primary, QStringLiteral("front")));
    QVERIFY(huxHoverSettings::saveRequestedSensorId(C::Secondary, QStringLiteral("side")));
    huxSettings::Veltaptouch::ScreenCalibration calibration;
    calibration.o1 = QPointF(1, 2);
    calibration.a = QVector3D(3, 4, 5);
    QVERIFY(huxHoverSettings::saveCalibration(C::Secondary, calibration));

    huxHoverSettings read;
    read.read(C::Primary);
    QCOMPARE(read.value(C::FingerSlope), QVariant(1.5));
    QCOMPARE(read.value(C::HistorySize), QVariant(3));
    read.read(C::Secondary);
    QCOMPARE(read.value(C::FingerSlope), QVariant(4.5));
    QCOMPARE(read.value(C::HistorySize), QVariant(9));
    QCOMPARE(huxHoverSettings::readRequestedSensorId(C::Primary), QStringLiteral("front"));
    QCOMPARE(huxHoverSettings::readRequestedSensorId(C::Secondary), QStringLiteral("side"));
    QVERIFY(huxHoverSettings::readCalibration(C::Secondary) == calibration);
    QVERIFY(huxHoverSettings::readCalibration(C::Primary) != calibration);
}

QTEST_MAIN(tst_huxHoverSettings)
#include "tst_huxHoverSettings.moc"
