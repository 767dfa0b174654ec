#include "QVeltapTouchDataController.h"
#include "huxAbstractProcessFactory.h"
#include "huxAbstractSensorCalibrationProcess.h"
#include "huxHoverControllerHarness.h"
#include "huxScriptedVeltapTouchProducer.h"
#include "huxSettings.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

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

// a recording's settings file holding `value` under the calibration key (none when invalid)
QString writeRecording(const QTemporaryDir &dir, const QVariant &value)
{
    const QString path = dir.filePath(QStringLiteral("recording.ini"));
    QFile::remove(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("other/key"), 1);
    if (value.isValid())
        settings.setValue(huxSettings::Veltaptouch::dummyControllerScreenCalibration.path(), value);
    settings.sync();
    return path;
}
} // namespace

class tst_QVeltapTouchDataControllerCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void centredSensorOf24InchScreen();
    void edgeSensorMapsTheScreenBothWays_data();
    void edgeSensorMapsTheScreenBothWays();
    void diagonalWithoutScreenIsRefused_data();
    void diagonalWithoutScreenIsRefused();
    void unknownSensorKindGivesNoCalibration_data();
    void unknownSensorKindGivesNoCalibration();
    void recordingProvidesTheCalibration();
    void refusedRecordingChangesNothing_data();
    void refusedRecordingChangesNothing();
    void recordingWithoutACalibrationChangesNothing_data();
    void recordingWithoutACalibrationChangesNothing();
    void missingProcessLeavesTheCalibration();
    void processMeasuresTheCalibration();
};

namespace {
// a calibration a recording may hold: small vectors, origins near the sensor
huxSettings::Veltaptouch::ScreenCalibration plausibleRecordedCalibration()
{
    huxSettings::Veltaptouch::ScreenCalibration stored;
    stored.o1 = QPointF(0.25, 0.75);
    stored.a = QVector3D(0.5, 0, 0);
    stored.b = QVector3D(0, 0, 0.5);
    stored.o2 = QPointF(3, 4);
    stored.c = QVector3D(7, 0, 0);
    stored.d = QVector3D(0, 8, 0);
    return stored;
}
} // namespace

void tst_QVeltapTouchDataControllerCalibration::initTestCase()
{
    huxSettings::Veltaptouch::registerMetaTypes();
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

void tst_QVeltapTouchDataControllerCalibration::edgeSensorMapsTheScreenBothWays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flip");
    QTest::newRow("INTEL beyond the top edge") << int(Producer::INTEL) << 0;
    QTest::newRow("INTEL beyond the bottom edge") << int(Producer::INTEL) << 1;
    QTest::newRow("LEAP beyond the top edge") << int(Producer::LEAP) << 0;
    QTest::newRow("KINECT2 beyond the bottom edge") << int(Producer::KINECT2) << -1;
}

void tst_QVeltapTouchDataControllerCalibration::edgeSensorMapsTheScreenBothWays()
{
    QFETCH(int, kind);
    QFETCH(int, flip);
    huxTestHoverController controller;
    controller.updateScreenGeometry();
    QVERIFY(controller.defaultCalibration(static_cast<Producer::ControllerType>(kind), flip, 24.0));
    const Calibration c = calibrationOf(controller);
    const double h = std::fabs(c.d.y());
    const double w = -c.c.x();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    const QVector3D topLeft = controller.displayToSensor(QPointF(0, 0));
    const QVector3D bottomLeft = controller.displayToSensor(QPointF(0, screen.height()));
    QVERIFY(std::fabs(topLeft.x() - w / 2) < 1e-3);
    QCOMPARE(topLeft.y(), 0.0f);
    QVERIFY(topLeft.z() > 0);
    // the sensor lies beyond the top edge (the screen runs away from it) or the bottom edge
    const double run = bottomLeft.z() - topLeft.z();
    QVERIFY2(std::fabs(run - (flip == 0 ? h : -h)) < 1e-2, qPrintable(QString::number(run)));

    for (const QPointF &p : { QPointF(0, 0), QPointF(123.5, 456.25), QPointF(799, 1) }) {
        const QPointF back = controller.sensorToDisplay(controller.displayToSensor(p));
        QVERIFY2((back - p).manhattanLength() < 1e-2,
                 qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
    }
}

void tst_QVeltapTouchDataControllerCalibration::diagonalWithoutScreenIsRefused_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -24.0;
    QTest::newRow("not a number") << qQNaN();
}

void tst_QVeltapTouchDataControllerCalibration::diagonalWithoutScreenIsRefused()
{
    QFETCH(double, diagonal);
    huxTestHoverController controller;
    QVERIFY(controller.defaultCalibration(Producer::FOGALE, 0, 24.0));
    const Calibration before = calibrationOf(controller);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No default calibration"));
    QVERIFY(!controller.defaultCalibration(Producer::INTEL, 0, diagonal));
    QVERIFY(calibrationOf(controller) == before);
}

void tst_QVeltapTouchDataControllerCalibration::unknownSensorKindGivesNoCalibration_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flip");
    QTest::newRow("6") << 6 << 0;
    QTest::newRow("6, flipped") << 6 << 1;
    QTest::newRow("-1") << -1 << 0;
}

void tst_QVeltapTouchDataControllerCalibration::unknownSensorKindGivesNoCalibration()
{
    QFETCH(int, kind);
    QFETCH(int, flip);
    huxTestHoverController controller;
    QVERIFY(controller.defaultCalibration(Producer::KINECT2, 0, 24.0));
    const Calibration before = calibrationOf(controller);
    // a kind without a field of view would see the screen at no finite distance
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("undefined controller type %1").arg(kind)));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("No default calibration for sensor kind .*UNKNOWN"));
    QVERIFY(!controller.defaultCalibration(Producer::ControllerType(kind), flip, 24.0));
    QVERIFY(calibrationOf(controller) == before);
}

void tst_QVeltapTouchDataControllerCalibration::recordingProvidesTheCalibration()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    huxTestHoverController controller;
    QVERIFY(controller.defaultCalibration(Producer::FOGALE, 0, 24.0));
    const Calibration before = calibrationOf(controller);

    QVERIFY(!controller.readCalibrationFromRecording(dir.filePath(QStringLiteral("none.ini"))));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No calibration in recording"));
    QVERIFY(!controller.readCalibrationFromRecording(writeRecording(dir, QVariant())));
    QVERIFY(calibrationOf(controller) == before);

    huxSettings::Veltaptouch::ScreenCalibration stored = plausibleRecordedCalibration();
    QVERIFY(
        controller.readCalibrationFromRecording(writeRecording(dir, QVariant::fromValue(stored))));
    QVERIFY(static_cast<huxSettings::Veltaptouch::ScreenCalibration>(calibrationOf(controller))
            == stored);
}

void tst_QVeltapTouchDataControllerCalibration::refusedRecordingChangesNothing_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    const double nan = qQNaN();
    const QString range = QStringLiteral("Refused the calibration of recording");
    const QString bad = QStringLiteral("Bad veltapttouch settings");
    QTest::newRow("NaN in o1") << "o1.x" << nan << range;
    QTest::newRow("NaN in a") << "a.x" << nan << range;
    QTest::newRow("NaN in d") << "d.y" << nan << range;
    QTest::newRow("1e300 in o2") << "o2.y" << 1e300 << range;
    QTest::newRow("-1e300 in o1") << "o1.y" << -1e300 << range;
    QTest::newRow("infinite c") << "c.x" << qInf() << range;
    QTest::newRow("screen beyond the sensor's range") << "c.x" << 40000.0 << range;
    QTest::newRow("sensor origin beyond the range") << "o1.x" << 33000.0 << range;
    QTest::newRow("a longer than 1") << "a.x" << 2.0 << bad;
    QTest::newRow("b longer than 1") << "b.z" << -1.5 << bad;
}

void tst_QVeltapTouchDataControllerCalibration::refusedRecordingChangesNothing()
{
    QFETCH(QString, member);
    QFETCH(double, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    huxScriptedVeltapTouchProducer producer;
    huxTestHoverController controller;
    controller.setProducer(&producer);
    QVERIFY(controller.defaultCalibration(Producer::INTEL, 0, 24.0));
    const Calibration before = calibrationOf(controller);
    const QPointF mapped = controller.sensorToDisplay(QVector3D(10, 0, 400));

    // a plausible recording, one value spoilt
    huxSettings::Veltaptouch::ScreenCalibration stored = plausibleRecordedCalibration();
    const QHash<QString, std::function<void()>> spoil {
        { "o1.x",
          [&] {
              stored.o1.setX(value);
          } },
        { "o1.y",
          [&] {
              stored.o1.setY(value);
          } },
        { "o2.y",
          [&] {
              stored.o2.setY(value);
          } },
        { "a.x",
          [&] {
              stored.a.setX(float(value));
          } },
        { "b.z",
          [&] {
              stored.b.setZ(float(value));
          } },
        { "c.x",
          [&] {
              stored.c.setX(float(value));
          } },
        { "d.y",
          [&] {
              stored.d.setY(float(value));
          } },
    };
    QVERIFY(spoil.contains(member));
    spoil.value(member)();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
    QVERIFY(
        !controller.readCalibrationFromRecording(writeRecording(dir, QVariant::fromValue(stored))));
    QVERIFY(calibrationOf(controller) == before);
    QCOMPARE(controller.sensorToDisplay(QVector3D(10, 0, 400)), mapped);
}

void tst_QVeltapTouchDataControllerCalibration::recordingWithoutACalibrationChangesNothing_data()
{
    QTest::addColumn<QVariant>("value");
    // the stored text is cut this many escaped characters after the end of
    // the type's name; 0 leaves it whole
    QTest::addColumn<int>("cut");
    const QVariant calibration = QVariant::fromValue(plausibleRecordedCalibration());
    QTest::newRow("text") << QVariant(QStringLiteral("0.5, 0, 0")) << 0;
    QTest::newRow("number") << QVariant(42) << 0;
    QTest::newRow("list of numbers") << QVariant(QVariantList { 0.5, 0.0, 0.0 }) << 0;
    QTest::newRow("settings of another kind")
        << QVariant::fromValue(huxSettings::Veltaptouch::Parameters()) << 0;
    // after the name: "\0" ends it, "\x1" is the layout, then o1: "?\xd0\0\0..."
    QTest::newRow("calibration cut before its members") << calibration << 5;
    QTest::newRow("calibration cut inside o1") << calibration << 14;
    QTest::newRow("calibration cut inside d") << calibration << 150;
}

// A recording's value that is not a whole calibration is refused like a NaN:
// the calibration in use stays.
void tst_QVeltapTouchDataControllerCalibration::recordingWithoutACalibrationChangesNothing()
{
    QFETCH(QVariant, value);
    QFETCH(int, cut);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeRecording(dir, value);
    if (cut != 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const QByteArray typeName = "ScreenCalibration";
        const int nameEnd = text.indexOf(typeName) + typeName.size();
        QVERIFY(nameEnd > typeName.size() && text.indexOf(")\"", nameEnd) > nameEnd + cut);
        text = text.left(nameEnd + cut) + ")\"\n";
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
    }
    huxScriptedVeltapTouchProducer producer;
    huxTestHoverController controller;
    controller.setProducer(&producer);
    QVERIFY(controller.defaultCalibration(Producer::INTEL, 0, 24.0));
    const Calibration before = calibrationOf(controller);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refused the calibration of recording"));
    QVERIFY(!controller.readCalibrationFromRecording(path));
    QVERIFY(calibrationOf(controller) == before);
}

void tst_QVeltapTouchDataControllerCalibration::missingProcessLeavesTheCalibration()
{
    huxTestHoverController controller;
    QTest::ignoreMessage(QtWarningMsg, "Could not create calibration process");
    QVERIFY(!controller.calibrateSensorParameters({ QVector3D(1, 2, 3) }, { QPointF(1, 2) }));
    QVERIFY(huxAbstractProcessFactory::instance()->registerProcess(
        QStringLiteral("cvSensorCalibrationProcess"), [] { return new FixedCalibrationProcess; }));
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
