#include "huxScriptedVeltapTouchProducer.h"
#include "huxVeltapTouchFrameBuilder.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using Producer = QAbstractVeltapTouchController;

class tst_QAbstractVeltapTouchController : public QObject
{
    Q_OBJECT
private slots:
    void newestFrameWinsWithOneNotice();
    void watchdogReportsSilenceOnce();
    void watchdogStartAndStop();
    void sensorIdsChangeOnlyOnADifference();
    void cameraFieldOfView_data();
    void cameraFieldOfView();
    void pixelGeometry();
    void calibrationMaps();
    void calibrationComparison();
    void defaultImplementationsLog();

private:
    static QVeltapTouchData frame(qint64 timestamp)
    {
        return huxVeltapTouchFrameBuilder().setTimestamp(timestamp).build();
    }
};

void tst_QAbstractVeltapTouchController::newestFrameWinsWithOneNotice()
{
    huxScriptedVeltapTouchProducer producer;
    QSignalSpy ready(&producer, &Producer::veltapTouchDataReady);
    producer.deliver(frame(1));
    producer.deliver(frame(2));
    producer.deliver(frame(3));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(producer.veltapTouchData().timestamp(), qint64(3));

    producer.deliver(frame(4));
    QCOMPARE(ready.count(), 2);
    QCOMPARE(producer.veltapTouchData().timestamp(), qint64(4));
}

void tst_QAbstractVeltapTouchController::watchdogReportsSilenceOnce()
{
    huxScriptedVeltapTouchProducer producer;
    producer.startWatchdog();
    QSignalSpy states(&producer, &Producer::stateChanged);
    for (int i = 0; i < 1000; ++i)
        producer.deliver(frame(i));

    producer.tickWatchdog(); // frames came: still STARTED
    QCOMPARE(producer.state(), Producer::STARTED);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("received no frames in 30 sec\\.$"));
    producer.tickWatchdog();
    QCOMPARE(producer.state(), Producer::INACTIVE);
    producer.tickWatchdog(); // still silent: nothing new
    QCOMPARE(states.count(), 1);

    for (int i = 0; i < 7; ++i)
        producer.deliver(frame(i));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("generated 7 frames in 30 sec\\.$"));
    producer.tickWatchdog();
    QCOMPARE(producer.state(), Producer::ACTIVE);
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(0).value<Producer::ControllerState>(), Producer::INACTIVE);
    QCOMPARE(states.at(1).at(0).value<Producer::ControllerState>(), Producer::ACTIVE);
}

void tst_QAbstractVeltapTouchController::watchdogStartAndStop()
{
    huxScriptedVeltapTouchProducer producer;
    QSignalSpy states(&producer, &Producer::stateChanged);
    QCOMPARE(producer.state(), Producer::UNKNOWN);
    producer.stopWatchdog(); // not running: no change
    QCOMPARE(states.count(), 0);

    producer.startWatchdog();
    producer.startWatchdog();
    QCOMPARE(states.count(), 1);
    QCOMPARE(producer.state(), Producer::STARTED);

    producer.stopWatchdog();
    producer.stopWatchdog();
    QCOMPARE(states.count(), 2);
    QCOMPARE(producer.state(), Producer::STOPPED);
    QCOMPARE(Producer::stateName(Producer::INACTIVE), QStringLiteral("INACTIVE"));
    QCOMPARE(Producer::stateName(0), QStringLiteral("UNKNOWN"));
}

void tst_QAbstractVeltapTouchController::sensorIdsChangeOnlyOnADifference()
{
    huxScriptedVeltapTouchProducer producer;
    QSignalSpy changed(&producer, &Producer::sensorIdsChanged);
    const QStringList ids = { QStringLiteral("a"), QStringLiteral("b") };
    producer.setSensorIds(ids);
    producer.setSensorIds(ids);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toStringList(), ids);
    QCOMPARE(producer.sensorIds(), ids);
}

void tst_QAbstractVeltapTouchController::cameraFieldOfView_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("horizontalFactor");
    QTest::addColumn<double>("verticalFactor");
    // factors: 2 tan(fov / 2) / resolution, computed apart from the code
    QTest::newRow("INTEL") << 0 << 320 << 240 << 0.0044543 << 0.0044543;
    QTest::newRow("SOFTKINETIC") << 1 << 320 << 240 << 0.0044543 << 0.0044543;
    QTest::newRow("LEAP") << 2 << 640 << 480 << 0.0070189 << 0.0065404;
    QTest::newRow("KINECT2") << 3 << 512 << 424 << 0.0027658 << 0.0027234;
    QTest::newRow("MEERE") << 4 << 320 << 240 << 0.0036084 << 0.0043751;
    QTest::newRow("FOGALE") << 5 << 32 << 16 << 1.0 << 1.0;
    QTest::newRow("6") << 6 << 0 << 0 << 1.0 << 1.0;
    QTest::newRow("-1") << -1 << 0 << 0 << 1.0 << 1.0;
}

void tst_QAbstractVeltapTouchController::cameraFieldOfView()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, horizontalFactor);
    QFETCH(double, verticalFactor);
    if (width == 0)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("undefined controller type %1").arg(type)));
    const Producer::CameraFieldOfView fov = Producer::cameraFOV(Producer::ControllerType(type));
    QCOMPARE(fov.horizontalResolution(), width);
    QCOMPARE(fov.verticalResolution(), height);
    QCOMPARE(fov.isNull(), width == 0);
    QVERIFY(qAbs(fov.horizontalFactor() - horizontalFactor) < 1e-6);
    QVERIFY(qAbs(fov.verticalFactor() - verticalFactor) < 1e-6);
}

void tst_QAbstractVeltapTouchController::pixelGeometry()
{
    const Producer::CameraFieldOfView intel = Producer::cameraFOV(Producer::INTEL);
    const QVector2D corner = intel.xyFromIJZ(0, 0, 1000);
    QVERIFY(qAbs(corner.x() - -712.69) < 0.01);
    QVERIFY(qAbs(corner.y() - 534.52) < 0.01);
    QCOMPARE(intel.xyFromIJZ(160, 120, 777), QVector2D(0, 0));
    QVERIFY(qAbs(intel.pixelLengthAtDepth(1000) - 4.4543) < 1e-3);
    QVERIFY(qAbs(intel.pixelSurfaceAtDepth(1000) - 4.4543 * 4.4543) < 1e-2);
    const Producer::CameraFieldOfView none;
    QVERIFY(none.isNull());
    QCOMPARE(none.horizontalFactor(), 1.0);
}

void tst_QAbstractVeltapTouchController::calibrationMaps()
{
    Producer::CalibrationParameters calibration;
    calibration.o1 = QPointF(0.5, 0.25);
    calibration.a = QVector3D(1, 0, 0);
    calibration.b = QVector3D(0, 0, 2);
    calibration.o2 = QPointF(10, 20);
    calibration.c = QVector3D(3, 0, 0);
    calibration.d = QVector3D(0, 4, 0);
    QCOMPARE(calibration.sensorToNormalizedDisplay(QVector3D(2, 9, 3)), QPointF(2.5, 6.25));
    const QVector3D sensor = calibration.normalizedDisplayToSensor(QPointF(1, 2));
    QCOMPARE(sensor, QVector3D(13, 0, 28));
    QVERIFY(calibration.isValid());
    calibration.d = QVector3D();
    QVERIFY(!calibration.isValid());
    QVERIFY(!Producer::CalibrationParameters().isValid());
}

void tst_QAbstractVeltapTouchController::calibrationComparison()
{
    Producer::CalibrationParameters first;
    first.o1 = QPointF(1.0, 2.0);
    first.a = QVector3D(1, 2, 3);
    Producer::CalibrationParameters second = first;
    second.o1.rx() += 1e-13;
    QVERIFY(first == second);
    second.a.setZ(3.0001f);
    QVERIFY(first != second);
}

void tst_QAbstractVeltapTouchController::defaultImplementationsLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("hux.nect.debug=true"));
    huxScriptedVeltapTouchProducer producer;
    QTest::ignoreMessage(QtDebugMsg,
                         "Using default implementation of double "
                         "QAbstractVeltapTouchController::handArea() const for "
                         "huxScriptedVeltapTouchProducer");
    QCOMPARE(producer.handArea(), -1.0);
    double frequency = 5;
    double slope = 5;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("getOneEuroFilterParameters"));
    producer.getOneEuroFilterParameters(frequency, slope);
    QCOMPARE(frequency, 0.0);
    QCOMPARE(slope, 0.0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("parsePlaybackArgument"));
    QVERIFY(producer.parsePlaybackArgument(QStringLiteral("x")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_QAbstractVeltapTouchController)
#include "tst_QAbstractVeltapTouchController.moc"
