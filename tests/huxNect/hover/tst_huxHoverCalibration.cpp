#include "huxHoverCalibration_p.h"
#include "huxSettings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Producer = QAbstractVeltapTouchController;

namespace {
// the width in millimetres of a 24-inch 16:9 screen
const double width24 = 24.0 * 25.4 / std::sqrt(1.0 + (16.0 / 9.0) * (16.0 / 9.0)) * 16.0 / 9.0;

huxHoverCalibration defaultOf24InchScreen(Producer::ControllerType kind, int flip)
{
    huxHoverCalibration calibration;
    calibration.updateScreenGeometry(nullptr);
    if (!calibration.setDefault(kind, flip, 24.0))
        qFatal("no default calibration");
    return calibration;
}
} // namespace

// The maps between sensor space and screen pixels, on the fixed screen that
// stands in without a QApplication, and the calibrations that are refused.
class tst_huxHoverCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultMapsTheScreenBothWays_data();
    void defaultMapsTheScreenBothWays();
    void refusedCalibrationChangesNothing_data();
    void refusedCalibrationChangesNothing();
    void recordingIsTakenWhole_data();
    void recordingIsTakenWhole();

private:
    QTemporaryDir m_dir;
};

void tst_huxHoverCalibration::initTestCase()
{
    QVERIFY(m_dir.isValid());
    huxSettings::Veltaptouch::registerMetaTypes();
}

void tst_huxHoverCalibration::defaultMapsTheScreenBothWays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flip");
    QTest::newRow("centred sensor") << int(Producer::FOGALE) << 0;
    QTest::newRow("beyond the top edge") << int(Producer::INTEL) << 0;
    QTest::newRow("beyond the bottom edge") << int(Producer::INTEL) << 1;
    QTest::newRow("other kind beyond the top edge") << int(Producer::LEAP) << 0;
}

void tst_huxHoverCalibration::defaultMapsTheScreenBothWays()
{
    QFETCH(int, kind);
    QFETCH(int, flip);
    const huxHoverCalibration calibration =
        defaultOf24InchScreen(Producer::ControllerType(kind), flip);
    QCOMPARE(calibration.screenRect(), QRect(0, 0, 1024, 768));
    QCOMPARE(calibration.normalizedDisplayPosition(QPointF(512, 192)), QPointF(0.5, 0.25));
    for (const QPointF &pixel :
         { QPointF(0, 0), QPointF(1023, 767), QPointF(512, 384), QPointF(100.5, 600.25) }) {
        const QVector3D onPlane = calibration.displayToSensor(pixel);
        QCOMPARE(onPlane.y(), 0.0f);
        const QPointF back = calibration.sensorToDisplay(onPlane);
        QVERIFY2((back - pixel).manhattanLength() < 1e-2,
                 qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
    }
    // sensor x runs from w/2 at the left edge to -w/2 at the right one
    QVERIFY(std::fabs(calibration.displayToSensor(QPointF(0, 0)).x() - width24 / 2) < 1e-3);
    QVERIFY(std::fabs(calibration.millimetresPerPixel() - width24 / 1024) < 1e-6);
    QVector3D center, eye, up;
    calibration.mirrorView(center, eye, up);
    QVERIFY((center - calibration.displayToSensor(QPointF(512, 384))).length() < 1e-3f);
    QCOMPARE(eye - center, QVector3D(0, 600, 300));
    QCOMPARE(up, QVector3D(0, 0, 1));
}

void tst_huxHoverCalibration::refusedCalibrationChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariant>("recorded");
    QTest::addColumn<QString>("warning");
    huxSettings::Veltaptouch::ScreenCalibration longA;
    longA.o1 = QPointF(0.5, 0.5);
    longA.a = QVector3D(2, 0, 0);
    longA.b = QVector3D(0, 0, 0.5);
    longA.c = QVector3D(7, 0, 0);
    longA.d = QVector3D(0, 8, 0);
    huxSettings::Veltaptouch::ScreenCalibration notFinite = longA;
    notFinite.a = QVector3D(0.5, 0, 0);
    notFinite.o2 = QPointF(qQNaN(), 0);
    // the smallest positive float: every sensor point lands on o1
    const float denormal = 1.4e-45f;
    huxSettings::Veltaptouch::ScreenCalibration denormalMap = notFinite;
    denormalMap.o2 = QPointF(3, 4);
    denormalMap.a = QVector3D(denormal, 0, 0);
    denormalMap.b = QVector3D(0, 0, denormal);
    // the sensor's whole range, 65536 steps across, covers 0.43 screens
    huxSettings::Veltaptouch::ScreenCalibration rangeBelowTheScreen = denormalMap;
    rangeBelowTheScreen.a = QVector3D(1e-5f, 0, 0);
    rangeBelowTheScreen.b = QVector3D(0, 0, 1e-5f);
    // the screen's image is a quarter of a square step of the sensor
    huxSettings::Veltaptouch::ScreenCalibration screenBelowAStep = denormalMap;
    screenBelowAStep.a = QVector3D(0.5, 0, 0);
    screenBelowAStep.b = QVector3D(0, 0, 0.5);
    screenBelowAStep.c = QVector3D(0.5, 0, 0);
    screenBelowAStep.d = QVector3D(0, 0.5, 0);
    // d's third coordinate meets the display's, which is always 0
    huxSettings::Veltaptouch::ScreenCalibration screenOntoALine = screenBelowAStep;
    screenOntoALine.c = QVector3D(7, 0, 0);
    screenOntoALine.d = QVector3D(0, 0, 8);

    QTest::newRow("default of no diagonal") << "default" << QVariant() << "No default calibration";
    QTest::newRow("no recording") << "missing" << QVariant() << "";
    QTest::newRow("recording without a calibration")
        << "recording" << QVariant() << "No calibration in recording";
    QTest::newRow("recording of text")
        << "recording" << QVariant(QStringLiteral("0.5, 0, 0")) << "Refused the calibration";
    QTest::newRow("recording of a map onto a line")
        << "recording" << QVariant::fromValue(huxSettings::Veltaptouch::ScreenCalibration())
        << "Refused the calibration";
    QTest::newRow("recording of denormal maps onto a point")
        << "recording" << QVariant::fromValue(denormalMap) << "not a whole calibration";
    QTest::newRow("recording whose sensor range covers less than the screen")
        << "recording" << QVariant::fromValue(rangeBelowTheScreen) << "not a whole calibration";
    QTest::newRow("recording of a screen within less than a sensor step")
        << "recording" << QVariant::fromValue(screenBelowAStep) << "not a whole calibration";
    QTest::newRow("recording of a screen onto a line through the display's third axis")
        << "recording" << QVariant::fromValue(screenOntoALine) << "not a whole calibration";
    QTest::newRow("recording not finite")
        << "recording" << QVariant::fromValue(notFinite) << "Refused the calibration";
    QTest::newRow("recording of an implausible map")
        << "recording" << QVariant::fromValue(longA) << "Bad veltapttouch settings";
    QTest::newRow("measured without a process")
        << "measure" << QVariant() << "Could not create calibration process";
}

void tst_huxHoverCalibration::refusedCalibrationChangesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QVariant, recorded);
    QFETCH(QString, warning);
    huxHoverCalibration calibration = defaultOf24InchScreen(Producer::INTEL, 0);
    const huxHoverCalibration::Parameters before = calibration.parameters();
    const QString path = m_dir.filePath(QStringLiteral("recording.ini"));
    QFile::remove(path);
    if (operation == QLatin1String("recording")) {
        QSettings recording(path, QSettings::IniFormat);
        recording.setValue(QStringLiteral("other/key"), 1);
        if (recorded.isValid())
            recording.setValue(huxSettings::Veltaptouch::dummyControllerScreenCalibration.path(),
                               recorded);
    }
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    bool taken = true;
    if (operation == QLatin1String("default"))
        taken = calibration.setDefault(Producer::INTEL, 0, 0.0);
    else if (operation == QLatin1String("measure"))
        taken = calibration.measure({ QVector3D(1, 2, 3) }, { QPointF(4, 5) });
    else
        taken = calibration.readFromRecording(path);
    QVERIFY(!taken);
    QVERIFY(calibration.parameters() == before);
}

void tst_huxHoverCalibration::recordingIsTakenWhole_data()
{
    QTest::addColumn<QVariant>("recorded");
    huxSettings::Veltaptouch::ScreenCalibration plausible;
    plausible.o1 = QPointF(0.25, 0.75);
    plausible.a = QVector3D(0.5, 0, 0);
    plausible.b = QVector3D(0, 0, 0.5);
    plausible.o2 = QPointF(3, 4);
    plausible.c = QVector3D(7, 0, 0);
    plausible.d = QVector3D(0, 8, 0);
    // the edges of what is taken: the screen within one step of the sensor,
    // and the screen as wide and high as the sensor's range
    huxSettings::Veltaptouch::ScreenCalibration oneStep;
    oneStep.o1 = QPointF(0.5, 0.5);
    oneStep.a = QVector3D(-1, 0, 0);
    oneStep.b = QVector3D(0, 0, 1);
    oneStep.o2 = QPointF(0.5, -0.5);
    oneStep.c = QVector3D(-1, 0, 0);
    oneStep.d = QVector3D(0, 1, 0);
    huxSettings::Veltaptouch::ScreenCalibration wholeRange = oneStep;
    wholeRange.a = QVector3D(float(-1.0 / 65000), 0, 0);
    wholeRange.b = QVector3D(0, 0, float(1.0 / 65000));
    wholeRange.o2 = QPointF(32500, -32500);
    wholeRange.c = QVector3D(-65000, 0, 0);
    wholeRange.d = QVector3D(0, 65000, 0);
    QTest::newRow("plausible values") << QVariant::fromValue(plausible);
    QTest::newRow("screen of one square sensor step") << QVariant::fromValue(oneStep);
    QTest::newRow("screen as large as the sensor's range") << QVariant::fromValue(wholeRange);
    // what the default calibration gives for the screens people use, the
    // sensor centred, beyond the top edge and beyond the bottom edge
    const QList<QPair<Producer::ControllerType, int>> mountings { { Producer::FOGALE, 0 },
                                                                  { Producer::INTEL, 0 },
                                                                  { Producer::INTEL, 1 },
                                                                  { Producer::LEAP, 0 } };
    for (const double inches : { 7.0, 24.0, 100.0, 300.0 }) {
        for (const auto &mounting : mountings) {
            huxHoverCalibration calibration;
            QVERIFY(calibration.setDefault(mounting.first, mounting.second, inches));
            QTest::addRow("default of %g inches, %s, flip %d", inches,
                          qPrintable(Producer::typeName(mounting.first)), mounting.second)
                << QVariant::fromValue(
                       huxSettings::Veltaptouch::ScreenCalibration(calibration.parameters()));
        }
    }
}

void tst_huxHoverCalibration::recordingIsTakenWhole()
{
    QFETCH(QVariant, recorded);
    const auto stored = recorded.value<huxSettings::Veltaptouch::ScreenCalibration>();
    const QString path = m_dir.filePath(QStringLiteral("whole.ini"));
    QFile::remove(path);
    {
        QSettings recording(path, QSettings::IniFormat);
        recording.setValue(huxSettings::Veltaptouch::dummyControllerScreenCalibration.path(),
                           recorded);
    }
    huxHoverCalibration calibration = defaultOf24InchScreen(Producer::FOGALE, 0);
    QVERIFY(calibration.readFromRecording(path));
    QVERIFY(
        static_cast<const huxSettings::Veltaptouch::ScreenCalibration &>(calibration.parameters())
        == stored);
    // the stored form is taken member for member
    huxHoverCalibration copied;
    copied.setParameters(stored);
    QVERIFY(copied.parameters() == calibration.parameters());
}

QTEST_GUILESS_MAIN(tst_huxHoverCalibration)
#include "tst_huxHoverCalibration.moc"
