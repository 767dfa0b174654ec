#include "QVeltapTouchDataController.h"
#include "huxAbstractProcessFactory.h"
#include "huxAbstractSensorCalibrationProcess.h"
#include "huxHoverControllerHarness.h"
#include "huxScriptedVeltapTouchProducer.h"
#include "huxSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace huxHoverControllerHarness;
using Producer = QAbstractVeltapTouchController;
using Calibration = QAbstractVeltapTouchController::CalibrationParameters;

namespace {
// a calibration process that returns fixed matrices, or fails
class FixedCalibrationProcess : public huxAbstractSensorCalibrationProcess
{
public:
    static bool fails;
    static QList<QVector3D> sensorPoints;

    QString identifier() const override { return QStringLiteral("cvSensorCalibrationProcess"); }
    int update() override { return fails ? 3 : 0; }
    void setSensorPoints(QList<QVector3D> points) override { sensorPoints = points; }
    void setDisplayPoints(QList<QPointF>) override { }
    QMatrix4x4 sensorToDisplayMatrix() override
    {
        return QMatrix4x4(0.1f, 0.2f, 0.3f, 0.4f, //
                          0.5f, 0.6f, 0.7f, 0.8f, //
                          9, 9, 9, 9, 9, 9, 9, 9);
    }
    QMatrix4x4 displayToSensorMatrix() override
    {
        return QMatrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9);
    }
    double calibrationError() const override { return 0.0; }
};
bool FixedCalibrationProcess::fails = false;
QList<QVector3D> FixedCalibrationProcess::sensorPoints;

Calibration calibrationOf(const QVeltapTouchDataController &controller)
{
    Calibration c;
    controller.getCalibrationParameters(c.o1, c.a, c.b, c.o2, c.c, c.d);
    return c;
}

bool near(const QVector3D &a, const QVector3D &b, float tolerance = 1e-3f)
{
    return (a - b).length() < tolerance;
}
} // namespace

class tst_QVeltapTouchDataControllerCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void centredSensorOf24InchScreen();
    void recordingProvidesTheCalibration();
    void processMeasuresTheCalibration();
};

void tst_QVeltapTouchDataControllerCalibration::initTestCase()
{
    huxSettings::Veltaptouch::registerMetaTypes();
    QVERIFY(huxAbstractProcessFactory::instance()->registerProcess(
        QStringLiteral("cvSensorCalibrationProcess"), [] { return new FixedCalibrationProcess; }));
}

void tst_QVeltapTouchDataControllerCalibration::centredSensorOf24InchScreen()
{
    huxTestHoverController controller;
    controller.updateScreenGeometry();
    QVERIFY(controller.defaultCalibration(Producer::FOGALE, 0, 24.0));
    const Calibration c = calibrationOf(controller);
    const double h = c.d.y();
    const double w = -c.c.x();
    QVERIFY2(std::fabs(h - 298.86) < 0.01, qPrintable(QString::number(h)));
    QVERIFY2(std::fabs(w - 531.31) < 0.01, qPrintable(QString::number(w)));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(controller.sensorToDisplay(QVector3D(0, 0, 0)).toPoint(),
             screen.center() + QPoint(1, 1));
    QVERIFY(near(controller.displayToSensor(QPointF(screen.width() / 2.0, screen.height() / 2.0)),
                 QVector3D(0, 0, 0)));
    QVERIFY(std::fabs(controller.screenMillimetresPerPixel() - w / screen.width()) < 1e-4);

    QVector3D center, eye, up;
    controller.getMirrorViewSettings(center, eye, up);
    QVERIFY(near(center, QVector3D(0, 0, 0)));
    QVERIFY(near(eye, QVector3D(0, 600, 300)));
    QCOMPARE(up, QVector3D(0, 0, 1));
}

// The controller takes the calibration a recording holds, as it takes a
// default one.
void tst_QVeltapTouchDataControllerCalibration::recordingProvidesTheCalibration()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    huxTestHoverController recorder;
    QVERIFY(recorder.defaultCalibration(Producer::INTEL, 1, 24.0));
    const Calibration recorded = calibrationOf(recorder);
    const QString path = dir.filePath(QStringLiteral("recording.ini"));
    {
        QSettings recording(path, QSettings::IniFormat);
        recording.setValue(
            huxSettings::Veltaptouch::dummyControllerScreenCalibration.path(),
            QVariant::fromValue<huxSettings::Veltaptouch::ScreenCalibration>(recorded));
    }

    huxTestHoverController controller;
    QVERIFY(controller.defaultCalibration(Producer::FOGALE, 0, 24.0));
    QVERIFY(!(calibrationOf(controller) == recorded));
    QVERIFY(controller.readCalibrationFromRecording(path));
    QVERIFY(calibrationOf(controller) == recorded);
}

void tst_QVeltapTouchDataControllerCalibration::processMeasuresTheCalibration()
{
    huxScriptedVeltapTouchProducer producer;
    huxTestHoverController controller;
    controller.setProducer(&producer);
    QVERIFY(controller.defaultCalibration(Producer::FOGALE, 0, 24.0));
    const Calibration before = calibrationOf(controller);

    FixedCalibrationProcess::fails = true;
    QTest::ignoreMessage(QtWarningMsg, "calibration process failed.");
    QVERIFY(!controller.calibrateSensorParameters({ QVector3D(1, 2, 3) }, { QPointF(1, 2) }));
    QVERIFY(calibrationOf(controller) == before);

    FixedCalibrationProcess::fails = false;
    QVERIFY(controller.calibrateSensorParameters({ QVector3D(1, 2, 3) }, { QPointF(1, 2) }));
    QCOMPARE(FixedCalibrationProcess::sensorPoints, (QList<QVector3D> { QVector3D(1, 2, 3) }));
    const Calibration c = calibrationOf(controller);
    QVERIFY((c.o1 - QPointF(0.4, 0.8)).manhattanLength() < 1e-6);
    QVERIFY(near(c.a, QVector3D(0.1f, 0.2f, 0.3f), 1e-6f));
    QVERIFY(near(c.b, QVector3D(0.5f, 0.6f, 0.7f), 1e-6f));
    QCOMPARE(c.o2, QPointF(4, 8));
    QCOMPARE(c.c, QVector3D(1, 2, 3));
    QCOMPARE(c.d, QVector3D(5, 6, 7));
    QVERIFY(producer.calibrationParameters() == c);
}

QTEST_MAIN(tst_QVeltapTouchDataControllerCalibration)
#include "tst_QVeltapTouchDataControllerCalibration.moc"
