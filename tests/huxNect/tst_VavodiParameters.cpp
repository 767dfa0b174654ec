#include "VavodiParameters.h"
#include "huxSettingsManager.h"

#include <QTest>

namespace T = huxSettings::Touchless;

class tst_VavodiParameters : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsStoredValues();
    void followsChangesOfItsSection_data();
    void followsChangesOfItsSection();
    void ignoresOtherSectionsAndKeys();
    void copyKeepsItsValues();

private:
    // the settings these tests change, reset to their defaults around each test
    const QList<const huxSettings::Setting *> m_touched = {
        &T::topMenuStretchOut, &T::skeletonMinDistance, &T::lrMenuHAngleIn,
        &T::recordHandPoses,   &T::multiVAngleOut,      &T::speedFactorsZooming
    };
};

void tst_VavodiParameters::init()
{
    for (const huxSettings::Setting *setting : m_touched)
        huxSettingsManager::instance()->setValue(*setting, setting->defaultValue(), false);
}

void tst_VavodiParameters::cleanup()
{
    init();
}

void tst_VavodiParameters::readsStoredValues()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(T::skeletonMinDistance, 650.5, false);
    settings->setValue(T::lrMenuHAngleIn, 44, false);
    const VavodiParameters parameters;
    QCOMPARE(parameters.minDistFromSensor(), 650.5);
    QCOMPARE(parameters.lrMenuParams().hAngleIn, 44);
    // untouched settings read their defaults
    QCOMPARE(parameters.maxDistFromSensor(), T::skeletonMaxDistance.defaultValue().toDouble());
    QCOMPARE(parameters.interactionParams().stretchOut,
             T::interactionStretchOut.defaultValue().toDouble());
    QCOMPARE(parameters.recording(), T::recording.defaultValue().toBool());
    QCOMPARE(parameters.defaultDistance(), 300.0);
    QCOMPARE(parameters.interactiveColor(), QColor(70, 130, 180));
    QCOMPARE(parameters.defaultColor(), QColor(0, 0, 0));
}

void tst_VavodiParameters::followsChangesOfItsSection_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("stretch") << "topMenuStretchOut" << QVariant(0.4) << "topMenu.stretchOut"
                             << QVariant(0.4);
    QTest::newRow("angle as integer")
        << "multiVAngleOut" << QVariant(QStringLiteral("52")) << "multi.vAngleOut" << QVariant(52);
    QTest::newRow("factor") << "speedFactorsZooming" << QVariant(2.5) << "zooming" << QVariant(2.5);
    QTest::newRow("switch") << "recordHandPoses" << QVariant(true) << "handPoseRecording"
                            << QVariant(true);
}

namespace {
QVariant valueOf(const VavodiParameters &p, const QString &getter)
{
    if (getter == QLatin1String("topMenu.stretchOut"))
        return p.topMenuParams().stretchOut;
    if (getter == QLatin1String("multi.vAngleOut"))
        return p.multiParams().vAngleOut;
    if (getter == QLatin1String("zooming"))
        return p.zoomingSpeedFactor();
    return p.handPoseRecording();
}
} // namespace

void tst_VavodiParameters::followsChangesOfItsSection()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);
    const VavodiParameters parameters;
    const QVariant before = valueOf(parameters, getter);
    QVERIFY(before != expected);

    const huxSettings::Setting *setting = nullptr;
    for (const huxSettings::Setting *touched : m_touched) {
        if (touched->key() == key)
            setting = touched;
    }
    QVERIFY(setting);
    QVERIFY(huxSettingsManager::instance()->setValue(*setting, value));
    QCOMPARE(valueOf(parameters, getter), expected);
}

void tst_VavodiParameters::ignoresOtherSectionsAndKeys()
{
    const VavodiParameters parameters;
    const double stretch = parameters.topMenuParams().stretchOut;
    huxSettingsManager *settings = huxSettingsManager::instance();
    emit settings->settingsChanged(QStringLiteral("viewer"), QStringLiteral("topMenuStretchOut"),
                                   0.1);
    emit settings->settingsChanged(QStringLiteral("Kinect"), QStringLiteral("topMenuStretchOut"),
                                   0.1);
    emit settings->settingsChanged(QStringLiteral("kinect"), QStringLiteral("topmenustretchout"),
                                   0.1);
    emit settings->settingsChanged(QStringLiteral("kinect"), QStringLiteral("defaultDistance"),
                                   1.0);
    QCOMPARE(parameters.topMenuParams().stretchOut, stretch);
    QCOMPARE(parameters.defaultDistance(), 300.0);

    emit settings->settingsChanged(QStringLiteral("kinect"), QStringLiteral("topMenuStretchOut"),
                                   0.1);
    QCOMPARE(parameters.topMenuParams().stretchOut, 0.1);
}

void tst_VavodiParameters::copyKeepsItsValues()
{
    const VavodiParameters parameters;
    const VavodiParameters copy(parameters);
    QCOMPARE(copy.topMenuParams().stretchOut, parameters.topMenuParams().stretchOut);
    QCOMPARE(copy.interactiveColor(), parameters.interactiveColor());

    huxSettingsManager::instance()->setValue(T::topMenuStretchOut, 0.4);
    QCOMPARE(parameters.topMenuParams().stretchOut, 0.4);
    QCOMPARE(copy.topMenuParams().stretchOut, T::topMenuStretchOut.defaultValue().toDouble());
}

QTEST_GUILESS_MAIN(tst_VavodiParameters)
#include "tst_VavodiParameters.moc"
