#include "huxHoverCalibration_p.h"
#include "huxSettings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

using Producer = QAbstractVeltapTouchController;
using ScreenCalibration = huxSettings::Veltaptouch::ScreenCalibration;

namespace {
// the width in millimetres of a 24-inch 16:9 screen
const double width24 = 24.0 * 25.4 / std::sqrt(1.0 + (16.0 / 9.0) * (16.0 / 9.0)) * 16.0 / 9.0;
const double height24 = width24 * 9.0 / 16.0;

huxHoverCalibration defaultOf24InchScreen(Producer::ControllerType kind, int flip)
{
    huxHoverCalibration calibration;
    calibration.updateScreenGeometry(nullptr);
    if (!calibration.setDefault(kind, flip, 24.0))
        qFatal("no default calibration");
    return calibration;
}

// a calibration a recording may hold: small vectors, origins near the sensor
ScreenCalibration plausibleCalibration()
{
    ScreenCalibration stored;
    stored.o1 = QPointF(0.25, 0.75);
    stored.a = QVector3D(0.5, 0, 0);
    stored.b = QVector3D(0, 0, 0.5);
    stored.o2 = QPointF(3, 4);
    stored.c = QVector3D(7, 0, 0);
    stored.d = QVector3D(0, 8, 0);
    return stored;
}

// A recording's settings file holding value under the calibration key, none
// when it is invalid.
void writeRecording(const QString &path, const QVariant &value)
{
    QFile::remove(path);
    QSettings recording(path, QSettings::IniFormat);
    recording.setValue(QStringLiteral("other/key"), 1);
    if (value.isValid())
        recording.setValue(huxSettings::Veltaptouch::dummyControllerScreenCalibration.path(),
                           value);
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
    void defaultForAKindWithoutAFieldOfViewIsRefused_data();
    void defaultForAKindWithoutAFieldOfViewIsRefused();
    void recordingWithoutAWholeCalibrationIsRefused_data();
    void recordingWithoutAWholeCalibrationIsRefused();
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
    // whether the sensor sees the screen from in front of it, and whether its
    // z grows (1) or falls (-1) from the screen's top edge to its bottom edge
    QTest::addColumn<bool>("edge");
    QTest::addColumn<int>("zRun");
    QTest::newRow("centred sensor") << int(Producer::FOGALE) << 0 << false << 1;
    QTest::newRow("beyond the top edge") << int(Producer::INTEL) << 0 << true << 1;
    QTest::newRow("beyond the bottom edge") << int(Producer::INTEL) << 1 << true << -1;
    QTest::newRow("other kind beyond the top edge") << int(Producer::LEAP) << 0 << true << 1;
    QTest::newRow("other kind beyond the bottom edge, any flip")
        << int(Producer::KINECT2) << -1 << true << -1;
}

void tst_huxHoverCalibration::defaultMapsTheScreenBothWays()
{
    QFETCH(int, kind);
    QFETCH(int, flip);
    QFETCH(bool, edge);
    QFETCH(int, zRun);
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
    const QVector3D topLeft = calibration.displayToSensor(QPointF(0, 0));
    const QVector3D bottomLeft = calibration.displayToSensor(QPointF(0, 768));
    QVERIFY(std::fabs(topLeft.x() - width24 / 2) < 1e-3);
    // the screen's height runs along sensor z, wholly in front of a sensor at an edge
    const double run = double(bottomLeft.z()) - double(topLeft.z());
    QVERIFY2(std::fabs(run - zRun * height24) < 1e-2, qPrintable(QString::number(run)));
    if (edge)
        QVERIFY(topLeft.z() > 0 && bottomLeft.z() > 0);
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
    // what the recording holds, or the screen diagonal of a default
    QTest::addColumn<QVariant>("value");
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
    ScreenCalibration denormalMap = notFinite;
    denormalMap.o2 = QPointF(3, 4);
    denormalMap.a = QVector3D(denormal, 0, 0);
    denormalMap.b = QVector3D(0, 0, denormal);
    // the sensor's whole range, 65536 steps across, covers 0.43 screens
    ScreenCalibration rangeBelowTheScreen = denormalMap;
    rangeBelowTheScreen.a = QVector3D(1e-5f, 0, 0);
    rangeBelowTheScreen.b = QVector3D(0, 0, 1e-5f);
    // the screen's image is a quarter of a square step of the sensor
    ScreenCalibration screenBelowAStep = denormalMap;
    screenBelowAStep.a = QVector3D(0.5, 0, 0);
    screenBelowAStep.b = QVector3D(0, 0, 0.5);
    screenBelowAStep.c = QVector3D(0.5, 0, 0);
    screenBelowAStep.d = QVector3D(0, 0.5, 0);
    // d's third coordinate meets the display's, which is always 0
    ScreenCalibration screenOntoALine = screenBelowAStep;
    screenOntoALine.c = QVector3D(7, 0, 0);
    screenOntoALine.d = QVector3D(0, 0, 8);

    const QString refused = QStringLiteral("Refused the calibration");
    const QString implausible = QStringLiteral("Bad veltapttouch settings");
    // a plausible calibration with one member spoilt
    const auto spoilt = [](const std::function<void(ScreenCalibration &)> &spoil) {
        ScreenCalibration calibration = plausibleCalibration();
        spoil(calibration);
        return QVariant::fromValue(calibration);
    };

    QTest::newRow("default of no diagonal")
        << "default" << QVariant(0.0) << "No default calibration";
    QTest::newRow("default of a negative diagonal")
        << "default" << QVariant(-24.0) << "No default calibration";
    QTest::newRow("default of a diagonal not a number")
        << "default" << QVariant(qQNaN()) << "No default calibration";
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
    QTest::newRow("recording with NaN in o1")
        << "recording" << spoilt([](ScreenCalibration &c) { c.o1.setX(qQNaN()); }) << refused;
    QTest::newRow("recording with NaN in a")
        << "recording" << spoilt([](ScreenCalibration &c) { c.a.setX(float(qQNaN())); }) << refused;
    QTest::newRow("recording with NaN in d")
        << "recording" << spoilt([](ScreenCalibration &c) { c.d.setY(float(qQNaN())); }) << refused;
    QTest::newRow("recording with 1e300 in o2")
        << "recording" << spoilt([](ScreenCalibration &c) { c.o2.setY(1e300); }) << refused;
    QTest::newRow("recording with -1e300 in o1")
        << "recording" << spoilt([](ScreenCalibration &c) { c.o1.setY(-1e300); }) << refused;
    QTest::newRow("recording with an infinite c")
        << "recording" << spoilt([](ScreenCalibration &c) { c.c.setX(float(qInf())); }) << refused;
    QTest::newRow("recording of a screen beyond the sensor's range")
        << "recording" << spoilt([](ScreenCalibration &c) { c.c.setX(40000); }) << refused;
    QTest::newRow("recording of a sensor origin beyond the range")
        << "recording" << spoilt([](ScreenCalibration &c) { c.o1.setX(33000); }) << refused;
    QTest::newRow("recording with b longer than 1")
        << "recording" << spoilt([](ScreenCalibration &c) { c.b.setZ(-1.5); }) << implausible;
    QTest::newRow("measured without a process")
        << "measure" << QVariant() << "Could not create calibration process";
}

void tst_huxHoverCalibration::refusedCalibrationChangesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QVariant, value);
    QFETCH(QString, warning);
    huxHoverCalibration calibration = defaultOf24InchScreen(Producer::INTEL, 0);
    const huxHoverCalibration::Parameters before = calibration.parameters();
    const QString path = m_dir.filePath(QStringLiteral("recording.ini"));
    QFile::remove(path);
    if (operation == QLatin1String("recording"))
        writeRecording(path, value);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    bool taken = true;
    if (operation == QLatin1String("default"))
        taken = calibration.setDefault(Producer::INTEL, 0, value.toDouble());
    else if (operation == QLatin1String("measure"))
        taken = calibration.measure({ QVector3D(1, 2, 3) }, { QPointF(4, 5) });
    else
        taken = calibration.readFromRecording(path);
    QVERIFY(!taken);
    QVERIFY(calibration.parameters() == before);
}

void tst_huxHoverCalibration::defaultForAKindWithoutAFieldOfViewIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flip");
    QTest::newRow("6") << 6 << 0;
    QTest::newRow("6, flipped") << 6 << 1;
    QTest::newRow("-1") << -1 << 0;
}

void tst_huxHoverCalibration::defaultForAKindWithoutAFieldOfViewIsRefused()
{
    QFETCH(int, kind);
    QFETCH(int, flip);
    huxHoverCalibration calibration = defaultOf24InchScreen(Producer::KINECT2, 0);
    const huxHoverCalibration::Parameters before = calibration.parameters();
    // a kind without a field of view would see the screen at no finite distance
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("undefined controller type %1").arg(kind)));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("No default calibration for sensor kind .*UNKNOWN"));
    QVERIFY(!calibration.setDefault(Producer::ControllerType(kind), flip, 24.0));
    QVERIFY(calibration.parameters() == before);
}

void tst_huxHoverCalibration::recordingWithoutAWholeCalibrationIsRefused_data()
{
    QTest::addColumn<QVariant>("value");
    // the stored text is cut this many escaped characters after the end of
    // the type's name; 0 leaves it whole
    QTest::addColumn<int>("cut");
    const QVariant calibration = QVariant::fromValue(plausibleCalibration());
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
void tst_huxHoverCalibration::recordingWithoutAWholeCalibrationIsRefused()
{
    QFETCH(QVariant, value);
    QFETCH(int, cut);
    const QString path = m_dir.filePath(QStringLiteral("cut.ini"));
    writeRecording(path, value);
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
    huxHoverCalibration calibration = defaultOf24InchScreen(Producer::INTEL, 0);
    const huxHoverCalibration::Parameters before = calibration.parameters();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refused the calibration of recording"));
    QVERIFY(!calibration.readFromRecording(path));
    QVERIFY(calibration.parameters() == before);
}

void tst_huxHoverCalibration::recordingIsTakenWhole_data()
{
    QTest::addColumn<QVariant>("recorded");
    // the edges of what is taken: the screen within one step of the sensor,
    // and the screen as wide and high as the sensor's range
    ScreenCalibration oneStep;
    oneStep.o1 = QPointF(0.5, 0.5);
    oneStep.a = QVector3D(-1, 0, 0);
    oneStep.b = QVector3D(0, 0, 1);
    oneStep.o2 = QPointF(0.5, -0.5);
    oneStep.c = QVector3D(-1, 0, 0);
    oneStep.d = QVector3D(0, 1, 0);
    ScreenCalibration wholeRange = oneStep;
    wholeRange.a = QVector3D(float(-1.0 / 65000), 0, 0);
    wholeRange.b = QVector3D(0, 0, float(1.0 / 65000));
    wholeRange.o2 = QPointF(32500, -32500);
    wholeRange.c = QVector3D(-65000, 0, 0);
    wholeRange.d = QVector3D(0, 65000, 0);
    QTest::newRow("plausible values") << QVariant::fromValue(plausibleCalibration());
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
                << QVariant::fromValue(ScreenCalibration(calibration.parameters()));
        }
    }
}

void tst_huxHoverCalibration::recordingIsTakenWhole()
{
    QFETCH(QVariant, recorded);
    const auto stored = recorded.value<ScreenCalibration>();
    const QString path = m_dir.filePath(QStringLiteral("whole.ini"));
    writeRecording(path, recorded);
    huxHoverCalibration calibration = defaultOf24InchScreen(Producer::FOGALE, 0);
    QVERIFY(calibration.readFromRecording(path));
    QVERIFY(static_cast<const ScreenCalibration &>(calibration.parameters()) == stored);
    // the stored form is taken member for member
    huxHoverCalibration copied;
    copied.setParameters(stored);
    QVERIFY(copied.parameters() == calibration.parameters());
}

QTEST_GUILESS_MAIN(tst_huxHoverCalibration)
#include "tst_huxHoverCalibration.moc"
