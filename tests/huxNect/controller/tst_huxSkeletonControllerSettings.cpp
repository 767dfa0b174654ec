#include "VavodiParameters.h"
#include "huxSettingsManager.h"
#include "huxSkeletonControllerSettings_p.h"

#include <QSize>
#include <QTest>

namespace T = huxSettings::Touchless;

class tst_huxSkeletonControllerSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void calibrationIsTakenOnce();
    void clampRectLeavesTwoPixels_data();
    void clampRectLeavesTwoPixels();
};

void tst_huxSkeletonControllerSettings::cleanup()
{
    for (const huxSettings::Setting *setting : { &T::skeletonSensitivity, &T::skeletonSpeed })
        huxSettingsManager::instance()->setValue(*setting, setting->defaultValue(), false);
}

void tst_huxSkeletonControllerSettings::calibrationIsTakenOnce()
{
    huxSettingsManager *store = huxSettingsManager::instance();
    store->setValue(T::skeletonSensitivity, 1.75, false);
    store->setValue(T::skeletonSpeed, 0.4, false);
    const VavodiParameters parameters;
    const huxSkeletonControllerSettings settings =
        huxSkeletonControllerSettings::fromParameters(parameters);
    QCOMPARE(settings.sensitivity, 1.75);
    QCOMPARE(settings.speedFactor, 0.4);
    QCOMPARE(settings.newUserWaitInterval, 1000);
    // a later change of the settings does not reach a value already taken
    store->setValue(T::skeletonSensitivity, 3.0, false);
    QCOMPARE(settings.sensitivity, 1.75);
}

void tst_huxSkeletonControllerSettings::clampRectLeavesTwoPixels_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("full HD") << QSize(1920, 1080) << QRectF(0.00104, 0.00185, 0.99792, 0.99630);
    QTest::newRow("portrait") << QSize(1000, 2000) << QRectF(0.002, 0.001, 0.996, 0.998);
    QTest::newRow("tiny") << QSize(8, 4) << QRectF(0.25, 0.5, 0.5, 0.0);
}

void tst_huxSkeletonControllerSettings::clampRectLeavesTwoPixels()
{
    QFETCH(QSize, screen);
    QFETCH(QRectF, expected);
    const QRectF clamp = huxSkeletonControllerSettings::clampRectOf(screen);
    QVERIFY(qAbs(clamp.x() - expected.x()) < 1e-5);
    QVERIFY(qAbs(clamp.y() - expected.y()) < 1e-5);
    QVERIFY(qAbs(clamp.width() - expected.width()) < 1e-5);
    QVERIFY(qAbs(clamp.height() - expected.height()) < 1e-5);
}

QTEST_GUILESS_MAIN(tst_huxSkeletonControllerSettings)
#include "tst_huxSkeletonControllerSettings.moc"
