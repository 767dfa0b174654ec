#include "huxHoverControllerHarness.h"

#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxVeltapTouchFrameBuilder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStateMachine>
#include <QTest>

#include <algorithm>

namespace huxHoverControllerHarness {

QString activeStates(const QVeltapTouchDataController &controller)
{
    QStringList names;
    const auto *machine = controller.findChild<QStateMachine *>();
    const auto configuration = machine->configuration();
    for (const QAbstractState *state : configuration)
        names << state->objectName();
    std::sort(names.begin(), names.end());
    return names.join(QLatin1Char(','));
}

bool waitUntilStarted(const QVeltapTouchDataController &controller)
{
    const auto *machine = controller.findChild<QStateMachine *>();
    return QTest::qWaitFor([&] {
        return machine->isRunning() && activeStates(controller) == QLatin1String("DEFAULT");
    });
}

void storePixelCalibration(QVeltapTouchDataController::ControllerType role)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    huxSettings::Veltaptouch::registerMetaTypes();
    huxSettings::Veltaptouch::ScreenCalibration calibration;
    calibration.o1 = QPointF(0, 0);
    calibration.a = QVector3D(float(1.0 / screen.width()), 0, 0);
    calibration.b = QVector3D(0, 0, float(1.0 / screen.height()));
    calibration.o2 = QPointF(0, 0);
    calibration.c = QVector3D(screen.width(), 0, 0);
    calibration.d = QVector3D(0, screen.height(), 0);
    const auto &setting = role == QVeltapTouchDataController::Primary
        ? huxSettings::Veltaptouch::primaryControllerScreenCalibration
        : huxSettings::Veltaptouch::secondaryControllerScreenCalibration;
    huxSettingsManager::instance()->setValue(setting, QVariant::fromValue(calibration));
}

QVeltapTouchData frame(std::initializer_list<QVeltapTouchData::Finger> fingers)
{
    huxVeltapTouchFrameBuilder builder;
    for (const QVeltapTouchData::Finger &finger : fingers)
        builder.addFinger(finger);
    return builder.build();
}

QVeltapTouchData::Finger pointing(int id, double x, double y, double z)
{
    return huxVeltapTouchFrameBuilder::hoverFinger(id, QVector3D(x, y, z));
}

QVeltapTouchData::Finger open(int id, double x, double y, double z)
{
    return huxVeltapTouchFrameBuilder::hoverFinger(id, QVector3D(x, y, z),
                                                   QVeltapTouchData::OpenHorizontal);
}

} // namespace huxHoverControllerHarness
