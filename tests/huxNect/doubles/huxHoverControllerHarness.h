#pragma once

#include "QVeltapTouchDataController.h"
#include "huxScriptedVeltapTouchProducer.h"

#include <QString>
#include <initializer_list>

/*!
 * A hover data controller that a test may construct and delete (the real one
 * is the library's singleton), with the protected operations opened.
 */
class huxTestHoverController : public QVeltapTouchDataController
{
    Q_OBJECT
public:
    explicit huxTestHoverController(ControllerType type = Primary)
        : QVeltapTouchDataController(type)
    { }
    ~huxTestHoverController() override = default;

    using QVeltapTouchDataController::readCalibration;
};

namespace huxHoverControllerHarness {

// the object names of the controller's active states, sorted, joined with ","
QString activeStates(const QVeltapTouchDataController &controller);

// waits until the controller's machine runs in DEFAULT (it starts on an event loop turn)
bool waitUntilStarted(const QVeltapTouchDataController &controller);

// Stores, for the role, a calibration under which sensor x and z are the
// screen's pixel x and y (the primary screen's origin at 0, 0): a tip at
// (x, y, z) lies over pixel (x, z).
void storePixelCalibration(QVeltapTouchDataController::ControllerType role);

QVeltapTouchData frame(std::initializer_list<QVeltapTouchData::Finger> fingers);
// a pointing finger over pixel (x, z), y in front of the plane (0 touches)
QVeltapTouchData::Finger pointing(int id, double x, double y, double z);
// a finger of an open flat hand
QVeltapTouchData::Finger open(int id, double x, double y, double z);

} // namespace huxHoverControllerHarness
