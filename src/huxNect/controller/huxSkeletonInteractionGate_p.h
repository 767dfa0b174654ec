#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "huxNect_export.h"
#include "huxSkeletonFrameDecision_p.h"

#include <QObject>
#include <QTimer>

class huxSkeletonControllerSettings;

/*!
 * What the arms of the skeleton data controller's user may do, over time:
 *
 * - The menu areas (top, left, right): an area pose triggers its state
 *   unless the area is suppressed. The host's ignore switch suppresses an
 *   area at once. While an interactive state is active each area is
 *   suppressed once its timer has run for the area interval; outside
 *   interactive states the host's switches apply again.
 * - The arms' rest: an arm not reliably seen for the arm default interval is
 *   due to return to rest (armRestDue()).
 * - The pause of a leaving arm: an arm that moves out of the interaction
 *   area sends no input for the ignore-interaction interval
 *   (armPauseOver() when it is over).
 *
 * The intervals are read from `settings` whenever a timer starts. It
 * decides; the controller acts on its answers and signals. GUI thread only.
 */
class HUXNECT_TEST_EXPORT huxSkeletonInteractionGate : public QObject
{
    Q_OBJECT
public:
    enum Area { TopArea, LeftArea, RightArea };

    explicit huxSkeletonInteractionGate(const huxSkeletonControllerSettings &settings,
                                        QObject *parent = nullptr);

    // the host's switch: suppresses the area at once, or allows it again
    // until its time in an interactive state has run out once more
    void setAreaIgnored(Area area, bool ignored);
    bool isAreaIgnored(Area area) const;
    bool isAreaSuppressed(Area area) const;
    // the area's time in an interactive state has run out
    void suppressArea(Area area);
    // whether a trigger of the arm on `side` behind `gate` may fire now
    bool admits(huxSkeletonFrameDecision::Gate gate, QSkeletonData::QSkeletonSide side) const;

    // Once per processed frame: the arms seen reliably in `frame` start their
    // rest interval again; `interacting` (an interactive state is active)
    // lets the areas' time run, otherwise the host's switches apply.
    void update(const QSkeletonData &frame, bool interacting);

    // the arm moves out of the interaction area: its input pauses
    void pauseArm(QSkeletonData::QSkeletonSide side);
    bool isArmPaused(QSkeletonData::QSkeletonSide side) const;
    void resumeArm(QSkeletonData::QSkeletonSide side);

signals:
    // the arm has not been seen reliably for the arm default interval
    void armRestDue(QSkeletonData::QSkeletonSide side);
    // the pause of the arm has ended
    void armPauseOver(QSkeletonData::QSkeletonSide side);

private:
    struct AreaGate
    {
        QTimer timer;
        bool ignored = false;
        bool suppressed = false;
    };
    struct ArmGate
    {
        QTimer restTimer;
        QTimer pauseTimer;
        bool paused = false;
    };

    AreaGate &area(Area area);
    const AreaGate &area(Area area) const;
    ArmGate &arm(QSkeletonData::QSkeletonSide side);
    const ArmGate &arm(QSkeletonData::QSkeletonSide side) const;

    const huxSkeletonControllerSettings &m_settings;
    AreaGate m_areas[3];
    ArmGate m_leftArm;
    ArmGate m_rightArm;
};
