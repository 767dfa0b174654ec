#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "huxNect_export.h"

#include <QRectF>

class QSize;
class VavodiParameters;

/*!
 * The skeleton data controller's fixed values: the timer intervals of its
 * interaction, the pointer calibration taken from the touchless parameters
 * when the controller is made, and the hand-position area. Later settings
 * changes do not reach a value already taken.
 */
class HUXNECT_TEST_EXPORT huxSkeletonControllerSettings
{
public:
    // the pointer calibration of `parameters`, every other value as default
    static huxSkeletonControllerSettings fromParameters(const VavodiParameters &parameters);
    // the normalized area of a screen of that size without a 2-pixel border
    static QRectF clampRectOf(const QSize &screen);

    // the first frames of a new active user only feed the hand-pose detectors
    int newUserWaitInterval = 1000;
    // an arm unreliable this long returns its region to rest
    int armDefaultInterval = 1000;
    // the top and side areas are suppressed after this long in an interactive state
    int areaInterval = 1000;
    // input of an arm that left the interaction area pauses this long
    int ignoreInteractionInterval = 50;
    // the pointer's acceleration for every hand mapper
    double sensitivity = 1.0;
    double speedFactor = 1.0;
    // the area of hand directions that spans the screen
    QRectF interactionRect { 0.2, 0.2, 0.6, 0.6 };
};
