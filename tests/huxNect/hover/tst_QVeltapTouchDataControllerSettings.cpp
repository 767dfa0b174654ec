#include "QVeltapTouchDataController.h"
#include "huxHoverControllerHarness.h"
#include "huxRecordingVeltapTouchProducer.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"

#include <QTest>

using Producer = QAbstractVeltapTouchController;
using Controller = QVeltapTouchDataController;
using Parameters = huxSettings::Veltaptouch::Parameters;

namespace {
// settings in which every advanced value differs from its default
Parameters unusualParameters()
{
    Parameters p;
    p.handBarycenterMinCutoffFrequency = 2.5;
    p.handBarycenterSlope = 0.25;
    p.fingerMinCutoffFrequency = 3.5;
    p.fingerSlope = 0.35;
    p.handSegmentationMode = 2;
    p.handAreaFirstFactor = 3.0;
    p.handAreaSecondFactor = 4.0;
    p.automaticHandArea = false;
    p.advancedValue = 7.5;
    p.maximumFingerDistance = 150.0;
    p.hysteresisMagnitude = 12.0;
    p.sensorViewDirection = 1;
    p.thresholdXMax = 11.0;
    p.thresholdXMin = -11.0;
    p.thresholdYMax = 22.0;
    p.thresholdYMin = -22.0;
    p.thresholdZMax = 33.0;
    p.thresholdZMin = 3.0;
    p.tiltAngle = 15.0;
    p.interactionDistance = 42.0;
    return p;
}

void clearStore()
{
    huxSettingsManager *store = huxSettingsManager::instance();
    using namespace huxSettings::Veltaptouch;
    for (const huxSettings::Setting *setting :
         { &primaryControllerScreenValues, &primaryHistorySize, &primaryIntegrationTime,
           &primaryAmplitudeThreshold, &primaryControllerRequestedSensorId,
           &secondaryControllerScreenValues, &secondaryHistorySize, &secondaryIntegrationTime,
           &secondaryAmplitudeThreshold, &secondaryControllerRequestedSensorId })
        store->setValue(*setting, QVariant());
}
} // namespace

class tst_QVeltapTouchDataControllerSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void settingsSurviveARoundTripPerRole_data();
    void settingsSurviveARoundTripPerRole();
    void producerIsInitializedFromTheSettings_data();
    void producerIsInitializedFromTheSettings();
    void noProducerToInitialize();
    void unreadableScreenValuesGiveDefaults();
    void hysteresisFollowsTheBoundProducer();
    void sensorIdReachesTheProducerOnChange();
    void recordingStartsAndStopsOnceWithTheSecondary();
};

void tst_QVeltapTouchDataControllerSettings::initTestCase()
{
    huxSettings::Veltaptouch::registerMetaTypes();
}

void tst_QVeltapTouchDataControllerSettings::init()
{
    clearStore();
}

void tst_QVeltapTouchDataControllerSettings::settingsSurviveARoundTripPerRole_data()
{
    QTest::addColumn<int>("role");
    QTest::newRow("primary") << int(Controller::Primary);
    QTest::newRow("secondary") << int(Controller::Secondary);
}

void tst_QVeltapTouchDataControllerSettings::settingsSurviveARoundTripPerRole()
{
    QFETCH(int, role);
    const auto type = static_cast<Controller::ControllerType>(role);
    const auto other = type == Controller::Primary ? Controller::Secondary : Controller::Primary;
    const Parameters parameters = unusualParameters();
    {
        huxTestHoverController writer(type);
        writer.setRequestedSensorId(QStringLiteral("sensor-7"));
        QVERIFY(writer.defaultCalibration(Producer::FOGALE, 0, 24.0));
        huxSettingsManager::instance()->setValue(
            type == Controller::Primary ? huxSettings::Veltaptouch::primaryControllerScreenValues
                                        : huxSettings::Veltaptouch::secondaryControllerScreenValues,
            QVariant::fromValue(parameters));
        writer.readAdvancedSettingsValues();
        QVERIFY(writer.advancedSettingsList() == parameters);
        writer.setAdvancedSettingValue(Controller::HistorySize, 5);
        writer.setAdvancedSettingValue(Controller::IntegrationTime, 1234);
        writer.setAdvancedSettingValue(Controller::AmplitudeThreshold, 77);
        writer.saveAdvancedSettingsValues();
        writer.saveRequestedSensorId();
        writer.saveCalibration();
    }
    huxRecordingVeltapTouchProducer producer;
    huxTestHoverController reader(type);
    reader.setProducer(&producer);
    QVERIFY(reader.advancedSettingsList() == parameters);
    QCOMPARE(reader.advancedSettingValue(Controller::HistorySize), QVariant(5));
    QCOMPARE(reader.advancedSettingValue(Controller::IntegrationTime), QVariant(1234));
    QCOMPARE(reader.advancedSettingValue(Controller::AmplitudeThreshold), QVariant(77));
    QCOMPARE(reader.requestedSensorId(), QStringLiteral("sensor-7"));
    QCOMPARE(producer.requestedSensorId(), QStringLiteral("sensor-7"));
    QPointF o1, o2;
    QVector3D a, b, c, d;
    reader.getCalibrationParameters(o1, a, b, o2, c, d);
    QCOMPARE(o1, QPointF(0.5, 0.5));

    huxRecordingVeltapTouchProducer otherProducer;
    huxTestHoverController untouched(other);
    untouched.setProducer(&otherProducer);
    QVERIFY(untouched.advancedSettingsList() == Parameters());
    QCOMPARE(untouched.requestedSensorId(), QString());
}

void tst_QVeltapTouchDataControllerSettings::producerIsInitializedFromTheSettings_data()
{
    QTest::addColumn<bool>("automaticHandArea");
    QTest::addColumn<double>("handArea");
    QTest::newRow("hand area from the factors") << false << 12.0;
    QTest::newRow("automatic hand area") << true << -1.0;
}

void tst_QVeltapTouchDataControllerSettings::producerIsInitializedFromTheSettings()
{
    QFETCH(bool, automaticHandArea);
    QFETCH(double, handArea);
    Parameters parameters = unusualParameters();
    parameters.automaticHandArea = automaticHandArea;
    huxSettingsManager::instance()->setValue(
        huxSettings::Veltaptouch::primaryControllerScreenValues, QVariant::fromValue(parameters));
    huxRecordingVeltapTouchProducer producer;
    huxTestHoverController controller;
    controller.setProducer(&producer);
    controller.setAdvancedSettingValue(Controller::HistorySize, 6);
    controller.setAdvancedSettingValue(Controller::IntegrationTime, 2000);
    controller.setAdvancedSettingValue(Controller::AmplitudeThreshold, 9);
    QVERIFY(controller.defaultCalibration(Producer::FOGALE, 0, 24.0));
    controller.initializeControllerFromSettings(&producer);

    int xmin, xmax, ymin, ymax, zmin, zmax;
    producer.getThresholds(xmin, xmax, ymin, ymax, zmin, zmax);
    QCOMPARE((QList<int> { xmin, xmax, ymin, ymax, zmin, zmax }),
             (QList<int> { -11, 11, -22, 22, 3, 33 }));
    QCOMPARE(producer.tiltAngle(), 15.0);
    QCOMPARE(producer.interactionDistance(), 42.0);
    QCOMPARE(producer.sensorViewDirection(), 1);
    QCOMPARE(producer.handSegmentationMode(), 2);
    double cutoff, slope;
    producer.getOneEuroFilterParameters(cutoff, slope);
    QCOMPARE(cutoff, 3.5);
    QCOMPARE(slope, 0.35);
    producer.getHandBarycenterOneEuroFilterParameters(cutoff, slope);
    QCOMPARE(cutoff, 2.5);
    QCOMPARE(slope, 0.25);
    QCOMPARE(producer.advancedValue(), 7.5);
    QCOMPARE(producer.historySize(), 6);
    QCOMPARE(producer.integrationTime(), 2000);
    QCOMPARE(producer.amplitudeThreshold(), 9);
    QCOMPARE(controller.hysteresisMagnitude(), 12.0);
    QCOMPARE(producer.handArea(), handArea);
    QPointF o1, o2;
    QVector3D a, b, c, d;
    controller.getCalibrationParameters(o1, a, b, o2, c, d);
    QCOMPARE(producer.calibrationParameters().c, c);
}

void tst_QVeltapTouchDataControllerSettings::noProducerToInitialize()
{
    huxTestHoverController controller;
    QTest::ignoreMessage(QtWarningMsg, "No producer to initialize from the settings");
    controller.initializeControllerFromSettings(nullptr);
}

void tst_QVeltapTouchDataControllerSettings::unreadableScreenValuesGiveDefaults()
{
    using namespace huxSettings::Veltaptouch;
    huxSettingsManager *store = huxSettingsManager::instance();
    store->setValue(primaryControllerScreenValues, QStringLiteral("not parameters"));
    store->setValue(primaryHistorySize, 8);
    huxTestHoverController controller;
    controller.setAdvancedSettingValue(Controller::TiltAngle, 30.0);
    controller.readAdvancedSettingsValues();
    QVERIFY(controller.advancedSettingsList() == Parameters());
    QCOMPARE(controller.advancedSettingValue(Controller::HistorySize), QVariant(8));
}

void tst_QVeltapTouchDataControllerSettings::hysteresisFollowsTheBoundProducer()
{
    Parameters parameters;
    parameters.hysteresisMagnitude = 8.0;
    huxSettingsManager::instance()->setValue(
        huxSettings::Veltaptouch::primaryControllerScreenValues, QVariant::fromValue(parameters));
    huxRecordingVeltapTouchProducer producer;
    huxTestHoverController controller;
    QCOMPARE(controller.hysteresisMagnitude(), 0.0);
    controller.setProducer(&producer);
    QCOMPARE(controller.hysteresisMagnitude(), 8.0);
    controller.setAdvancedSettingValue(Controller::HysteresisMagnitude, 3.0);
    QCOMPARE(controller.hysteresisMagnitude(), 8.0);
    controller.setHysteresisMagnitude(qQNaN());
    QVERIFY(qIsNaN(controller.hysteresisMagnitude()));
}

void tst_QVeltapTouchDataControllerSettings::sensorIdReachesTheProducerOnChange()
{
    huxRecordingVeltapTouchProducer producer;
    huxTestHoverController controller;
    controller.setProducer(&producer);
    const int calls = producer.sensorIdRequests();
    controller.setRequestedSensorId(QStringLiteral("a"));
    controller.setRequestedSensorId(QStringLiteral("a"));
    QCOMPARE(producer.sensorIdRequests(), calls + 1);
    QCOMPARE(producer.requestedSensorId(), QStringLiteral("a"));
}

void tst_QVeltapTouchDataControllerSettings::recordingStartsAndStopsOnceWithTheSecondary()
{
    huxRecordingVeltapTouchProducer first, second;
    huxTestHoverController controller;
    controller.stopRecording();
    controller.startRecording();
    QVERIFY(!controller.isRecording()); // no producer yet
    controller.setProducer(&first);
    controller.setSecondaryProducer(&second);
    controller.stopRecording();
    QCOMPARE(first.recordingStops(), 0);
    controller.startRecording();
    controller.startRecording();
    QCOMPARE(first.recordingStarts(), 1);
    QCOMPARE(second.recordingStarts(), 1);
    QVERIFY(controller.isRecording());
    QVERIFY(controller.secondaryController()->isRecording());
    controller.stopRecording();
    QCOMPARE(first.recordingStops(), 1);
    QCOMPARE(second.recordingStops(), 1);
    QVERIFY(!controller.isRecording());
}

QTEST_MAIN(tst_QVeltapTouchDataControllerSettings)
#include "tst_QVeltapTouchDataControllerSettings.moc"
