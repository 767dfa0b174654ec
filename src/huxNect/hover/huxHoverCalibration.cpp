#include "huxHoverCalibration_p.h"

#include "huxAbstractProcessFactory.h"
#include "huxAbstractSensorCalibrationProcess.h"
#include "huxHoverSettings_p.h"
#include "huxNectLogging.h"
#include "huxSettings.h"
#include "huxSmartPointer.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QtMath>

#include <cmath>

namespace {
const double millimetresPerInch = 25.4;
const double widthPerHeight = 16.0 / 9.0;
// 1 + (16/9)^2: the squared diagonal of a 16:9 screen of height 1
const double squaredUnitDiagonal = 4.160493827160494;
// the margin between the sensor's view and the screen: a tenth of the view's distance, at most this
const double largestSensorMargin = 50.0;

bool isFinite(const QVector3D &v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool isFinite(const huxSettings::Veltaptouch::ScreenCalibration &c)
{
    return isFinite(c.o1) && isFinite(c.a) && isFinite(c.b) && isFinite(c.o2) && isFinite(c.c)
        && isFinite(c.d);
}

// Sensor coordinates are the sensor's signed 16-bit values.
const double sensorRange = 32768.0;

// Whether a calibration takes the screen onto a line or a point, or so nearly
// that the sensor cannot tell (a stored value cut short reads as all zeros;
// maps of denormal numbers are as good as zero). Each map is measured by the
// area it gives the screen, in double precision, against the sensor's step
// and its range, the scales the checks of a map's length and of the screen's
// corners use too:
// - display to sensor (c, d): the screen covers at least one square step of
//   the sensor. Only the x and y of c and d take part: a display point has
//   no third coordinate.
// - sensor to display (a, b): the sensor's whole range, a cube of side 2R,
//   covers at least the screen. A linear map takes the cube onto a polygon
//   of (2R)^2 (|k.x| + |k.y| + |k.z|) screens, k = a x b.
// A value that is not a number is not judged here; it is refused as such.
bool collapsesTheScreen(const huxSettings::Veltaptouch::ScreenCalibration &c)
{
    const double screenInSquareSteps =
        double(c.c.x()) * double(c.d.y()) - double(c.c.y()) * double(c.d.x());
    const double ax = c.a.x(), ay = c.a.y(), az = c.a.z();
    const double bx = c.b.x(), by = c.b.y(), bz = c.b.z();
    const double rangeInScreens = 4.0 * sensorRange * sensorRange
        * (std::fabs(ay * bz - az * by) + std::fabs(az * bx - ax * bz)
           + std::fabs(ax * by - ay * bx));
    return std::fabs(screenInSquareSteps) < 1.0 || rangeInScreens < 1.0;
}

bool withinSensorRange(double value)
{
    return std::fabs(value) <= sensorRange;
}

// The screen's corners lie within the sensor's range, and so does the display
// position of the sensor's origin: no point the sensor can report lands
// beyond what screen pixels can hold.
bool withinSensorRange(const QAbstractVeltapTouchController::CalibrationParameters &c)
{
    if (!withinSensorRange(c.o1.x()) || !withinSensorRange(c.o1.y()))
        return false;
    for (const QPointF &corner : { QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1) }) {
        const QVector3D s = c.normalizedDisplayToSensor(corner);
        if (!withinSensorRange(s.x()) || !withinSensorRange(s.z()))
            return false;
    }
    return true;
}
} // namespace

void huxHoverCalibration::setParameters(const ScreenCalibration &calibration)
{
    static_cast<ScreenCalibration &>(m_parameters) = calibration;
}

void huxHoverCalibration::updateScreenGeometry(const QWidget *receiver)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application) {
        m_screenRect = QRect(0, 0, 1024, 768);
        return;
    }
    // the screen that shows the receiver, else the primary screen
    const QScreen *screen = receiver ? receiver->screen() : QGuiApplication::primaryScreen();
    m_screenRect = screen ? screen->geometry() : QRect();
}

QPointF huxHoverCalibration::sensorToDisplay(const QVector3D &point) const
{
    const QPointF n = m_parameters.sensorToNormalizedDisplay(point);
    const QRect &s = m_screenRect;
    return QPointF(s.left() + n.x() * s.width(), s.top() + n.y() * s.height());
}

QVector3D huxHoverCalibration::displayToSensor(const QPointF &point) const
{
    return m_parameters.normalizedDisplayToSensor(normalizedDisplayPosition(point));
}

QPointF huxHoverCalibration::normalizedDisplayPosition(const QPointF &point) const
{
    const QRect &s = m_screenRect;
    return QPointF((point.x() - s.left()) / s.width(), (point.y() - s.top()) / s.height());
}

double huxHoverCalibration::millimetresPerPixel() const
{
    const QVector3D s0 = m_parameters.normalizedDisplayToSensor(QPointF(0, 0));
    const QVector3D s1 = m_parameters.normalizedDisplayToSensor(QPointF(1, 0));
    return std::fabs(double(s1.x()) - double(s0.x())) / m_screenRect.width();
}

void huxHoverCalibration::mirrorView(QVector3D &center, QVector3D &eye, QVector3D &up) const
{
    center = m_parameters.normalizedDisplayToSensor(QPointF(0.5, 0.5));
    eye = center + QVector3D(0, 600, 300);
    up = QVector3D(0, 0, 1);
}

bool huxHoverCalibration::measure(const QList<QVector3D> &sensorPoints,
                                  const QList<QPointF> &displayPoints)
{
    const huxSmartPointer<huxAbstractProcess> created =
        huxAbstractProcessFactory::instance()->createSmartPointer(
            QStringLiteral("cvSensorCalibrationProcess"));
    auto *process = qobject_cast<huxAbstractSensorCalibrationProcess *>(created.data());
    if (!process) {
        qCWarning(lcHuxNect) << "Could not create calibration process";
        return false;
    }
    process->setDisplayPoints(displayPoints);
    process->setSensorPoints(sensorPoints);
    if (process->update() != 0) {
        qCWarning(lcHuxNect) << "calibration process failed.";
        return false;
    }
    const auto readMap = [](const QMatrix4x4 &m, QPointF &o, QVector3D &first, QVector3D &second) {
        o = QPointF(m(0, 3), m(1, 3));
        first = QVector3D(m(0, 0), m(0, 1), m(0, 2));
        second = QVector3D(m(1, 0), m(1, 1), m(1, 2));
    };
    readMap(process->sensorToDisplayMatrix(), m_parameters.o1, m_parameters.a, m_parameters.b);
    readMap(process->displayToSensorMatrix(), m_parameters.o2, m_parameters.c, m_parameters.d);
    return true;
}

bool huxHoverCalibration::setDefault(QAbstractVeltapTouchController::ControllerType type, int flip,
                                     double diagonalInches)
{
    if (!(diagonalInches > 0.0)) {
        qCWarning(lcHuxNect) << "No default calibration for a screen diagonal of" << diagonalInches
                             << "inches";
        return false;
    }
    const double h = diagonalInches * millimetresPerInch / std::sqrt(squaredUnitDiagonal);
    const double w = h * widthPerHeight;
    QAbstractVeltapTouchController::CalibrationParameters result;
    if (type == QAbstractVeltapTouchController::FOGALE) {
        result.o1 = QPointF(0.5, 0.5);
        result.a = QVector3D(float(-1.0 / w), 0, 0);
        result.b = QVector3D(0, 0, float(1.0 / h));
        result.o2 = QPointF(w * 0.5, h * -0.5);
        result.c = QVector3D(float(-w), 0, 0);
        result.d = QVector3D(0, float(h), 0);
    } else {
        const double fov = QAbstractVeltapTouchController::cameraFOV(type).horizonalFOV();
        const double viewDistance = w / (2.0 * std::tan(fov * 0.5 * M_PI / 180.0));
        double z = viewDistance + std::min(std::fabs(0.1 * viewDistance), largestSensorMargin);
        const double sign = flip == 0 ? 1.0 : -1.0;
        if (flip != 0)
            z += h;
        result.o1 = QPointF(0.5, -z / (sign * h));
        result.a = QVector3D(float(-1.0 / w), 0, 0);
        result.b = QVector3D(0, 0, float(1.0 / (sign * h)));
        result.o2 = QPointF(w / 2.0, z);
        result.c = QVector3D(float(-w), 0, 0);
        result.d = QVector3D(0, float(sign * h), 0);
    }
    // a sensor kind without a field of view puts the screen at no finite distance
    if (!isFinite(result.o1) || !isFinite(result.o2) || !isFinite(result.a) || !isFinite(result.b)
        || !isFinite(result.c) || !isFinite(result.d)) {
        qCWarning(lcHuxNect) << "No default calibration for sensor kind"
                             << QAbstractVeltapTouchController::typeName(type);
        return false;
    }
    m_parameters = result;
    return true;
}

bool huxHoverCalibration::readFromRecording(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    huxSettings::Veltaptouch::registerMetaTypes();
    QSettings recording(path, QSettings::IniFormat);
    const QString key = huxSettings::Veltaptouch::dummyControllerScreenCalibration.path();
    if (!recording.contains(key)) {
        qCWarning(lcHuxNect) << "No calibration in recording" << path;
        return false;
    }
    QAbstractVeltapTouchController::CalibrationParameters stored;
    bool isCalibration = false;
    static_cast<huxSettings::Veltaptouch::ScreenCalibration &>(stored) =
        settingValueAs<huxSettings::Veltaptouch::ScreenCalibration>(recording.value(key),
                                                                    &isCalibration);
    // a refused calibration changes nothing
    if (!isCalibration || collapsesTheScreen(stored)) {
        qCWarning(lcHuxNect) << "Refused the calibration of recording" << path
                             << ": its value is not a whole calibration";
        return false;
    }
    if (!isFinite(stored) || !withinSensorRange(stored)) {
        qCWarning(lcHuxNect) << "Refused the calibration of recording" << path
                             << ": a value is not a finite number within the sensor's range";
        return false;
    }
    if (stored.a.length() > 1 || stored.b.length() > 1) {
        qCWarning(lcHuxNect)
            << "Bad veltapttouch settings; maybe you need to convert them to Qt5 (cfgmover.exe)";
        return false;
    }
    m_parameters = stored;
    return true;
}
