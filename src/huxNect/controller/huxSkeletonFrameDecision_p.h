#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "QSkeletonPose.h"
#include "huxNect_export.h"

#include <QHash>
#include <QList>
#include <QVector>

/*!
 * What one skeleton frame means for the skeleton data controller, decided
 * once when the frame arrives and handed to every step that acts on it:
 * the recognized poses by type, whether each arm crosses the boundary of the
 * interaction area in front of the body (and which way), and which triggers
 * of the interaction state machine the poses ask for. The triggers are
 * named, not fired: whoever drives the machine turns them into its signals.
 *
 * The poses are not owned: the decision lives no longer than the frame's
 * processing, which deletes them.
 */
class HUXNECT_TEST_EXPORT huxSkeletonFrameDecision
{
public:
    using PoseMap = QHash<QSkeletonPose::QSkeletonPoseType, QSkeletonPose *>;
    // the triggers of the interaction state machine that poses ask for
    enum Trigger {
        EnterDefault,
        EnterTouchInteractive,
        EnterLeftRightState,
        LeftArmEnterDefault,
        LeftEnterTop,
        LeftLeaveTop,
        EnterLeft,
        LeaveLeft,
        LeftAboutToInteract,
        LeftArmEnterFront,
        LeftArmLeaveFront,
        LeftIntermediate,
        RightArmEnterDefault,
        RightEnterTop,
        RightLeaveTop,
        EnterRight,
        LeaveRight,
        RightAboutToInteract,
        RightArmEnterFront,
        RightArmLeaveFront,
        RightIntermediate,
    };

    // the area suppression a step of an arm's triggers is subject to
    enum Gate { Ungated, TopArea, SideArea };
    struct ArmStep
    {
        Trigger trigger;
        Gate gate;
    };

    // `leftPoses` and `rightPoses`: the detected poses of each side;
    // `reference`: the skeleton the arms' crossings are measured against
    huxSkeletonFrameDecision(const QSkeletonData &frame, const QSkeletonData &reference,
                             const QList<QSkeletonPose *> &poses,
                             const QList<QSkeletonPose *> &leftPoses,
                             const QList<QSkeletonPose *> &rightPoses, bool ignoreMovingArm);

    const QSkeletonData &frame() const { return m_frame; }
    const QList<QSkeletonPose *> &poses() const { return m_poses; }
    const PoseMap &all() const { return m_all; }
    const PoseMap &detected() const { return m_detected; }

    // +1 the arm enters the interaction area this frame, -1 it leaves, 0 neither
    int crossing(QSkeletonData::QSkeletonSide side) const;
    // the arm crosses and crossings are acted on
    bool moving(QSkeletonData::QSkeletonSide side) const;
    // the arm is moving out of the interaction area
    bool leaving(QSkeletonData::QSkeletonSide side) const;

    // The first trigger of the frame: DEFAULT when only both rest poses are
    // detected, TOUCH INTERACTIVE when both arms are in front without rest,
    // otherwise the two regions, whose arms then follow armSteps().
    Trigger regionTrigger() const;
    bool drivesArms() const;
    // The triggers of one arm in order; a gated step is skipped while its
    // area is suppressed at the moment it is reached.
    QVector<ArmStep> armSteps(QSkeletonData::QSkeletonSide side) const;

private:
    QSkeletonData m_frame;
    QList<QSkeletonPose *> m_poses;
    PoseMap m_all;
    PoseMap m_detected;
    bool m_leftPoseDetected = false;
    bool m_rightPoseDetected = false;
    int m_leftCrossing = 0;
    int m_rightCrossing = 0;
    bool m_ignoreMovingArm = false;
};
