#include "huxSkeletonFrameDecision_p.h"

#include "QSkeletonDataHelper.h"

namespace {
using Trigger = huxSkeletonFrameDecision::Trigger;

// the poses and triggers of one arm
struct ArmTriggers
{
    QSkeletonPose::QSkeletonPoseType rest;
    QSkeletonPose::QSkeletonPoseType top;
    QSkeletonPose::QSkeletonPoseType side;
    QSkeletonPose::QSkeletonPoseType front;
    Trigger enterRest;
    Trigger enterTop;
    Trigger leaveTop;
    Trigger enterSide;
    Trigger leaveSide;
    Trigger aboutToInteract;
    Trigger enterFront;
    Trigger leaveFront;
    Trigger intermediate;
};

const ArmTriggers &armTriggers(QSkeletonData::QSkeletonSide side)
{
    using D = huxSkeletonFrameDecision;
    using P = QSkeletonPose;
    static const ArmTriggers left = {
        P::LeftArmDefaultPose,
        P::LeftArmInsidePointUpArea,
        P::LeftArmInsidePointLeftArea,
        P::LeftArmInFront,
        D::LeftArmEnterDefault,
        D::LeftEnterTop,
        D::LeftLeaveTop,
        D::EnterLeft,
        D::LeaveLeft,
        D::LeftAboutToInteract,
        D::LeftArmEnterFront,
        D::LeftArmLeaveFront,
        D::LeftIntermediate,
    };
    static const ArmTriggers right = {
        P::RightArmDefaultPose,
        P::RightArmInsidePointUpArea,
        P::RightArmInsidePointRightArea,
        P::RightArmInFront,
        D::RightArmEnterDefault,
        D::RightEnterTop,
        D::RightLeaveTop,
        D::EnterRight,
        D::LeaveRight,
        D::RightAboutToInteract,
        D::RightArmEnterFront,
        D::RightArmLeaveFront,
        D::RightIntermediate,
    };
    return side == QSkeletonData::LeftSide ? left : right;
}
} // namespace

huxSkeletonFrameDecision::huxSkeletonFrameDecision(const QSkeletonData &frame,
                                                   const QSkeletonData &reference,
                                                   const QList<QSkeletonPose *> &poses,
                                                   const QList<QSkeletonPose *> &leftPoses,
                                                   const QList<QSkeletonPose *> &rightPoses,
                                                   bool ignoreMovingArm)
    : m_frame(frame)
    , m_poses(poses)
    , m_leftPoseDetected(!leftPoses.isEmpty())
    , m_rightPoseDetected(!rightPoses.isEmpty())
    , m_ignoreMovingArm(ignoreMovingArm)
{
    // a later pose of the same type replaces an earlier one
    for (QSkeletonPose *pose : poses) {
        m_all.insert(pose->poseType(), pose);
        if (pose->isDetected())
            m_detected.insert(pose->poseType(), pose);
    }
    const QSkeletonData &from = reference.isNull() ? frame : reference;
    m_rightCrossing = QSkeletonDataHelper::detectIfArmEntersOrLeavesInteractionArea(
        frame, from, QSkeletonData::RightSide);
    m_leftCrossing = QSkeletonDataHelper::detectIfArmEntersOrLeavesInteractionArea(
        frame, from, QSkeletonData::LeftSide);
}

int huxSkeletonFrameDecision::crossing(QSkeletonData::QSkeletonSide side) const
{
    return side == QSkeletonData::LeftSide ? m_leftCrossing : m_rightCrossing;
}

bool huxSkeletonFrameDecision::moving(QSkeletonData::QSkeletonSide side) const
{
    return crossing(side) != 0 && !m_ignoreMovingArm;
}

bool huxSkeletonFrameDecision::leaving(QSkeletonData::QSkeletonSide side) const
{
    return moving(side) && crossing(side) < 0;
}

Trigger huxSkeletonFrameDecision::regionTrigger() const
{
    using P = QSkeletonPose;
    const bool leftRest = m_detected.contains(P::LeftArmDefaultPose);
    const bool rightRest = m_detected.contains(P::RightArmDefaultPose);
    if (leftRest && rightRest && m_detected.size() == 2)
        return EnterDefault;
    if (m_detected.contains(P::LeftArmInFront) && m_detected.contains(P::RightArmInFront)
        && !leftRest && !rightRest)
        return EnterTouchInteractive;
    return EnterLeftRightState;
}

bool huxSkeletonFrameDecision::drivesArms() const
{
    return regionTrigger() == EnterLeftRightState;
}

QVector<huxSkeletonFrameDecision::ArmStep>
huxSkeletonFrameDecision::armSteps(QSkeletonData::QSkeletonSide side) const
{
    const ArmTriggers &arm = armTriggers(side);
    if (m_detected.contains(arm.rest))
        return { { arm.enterRest, Ungated } };
    QVector<ArmStep> steps;
    // a detected pose enters, a clear "no" leaves, an undetermined one does nothing
    auto follow = [&steps](const QSkeletonPose *pose, Trigger enter, Trigger leave, Gate gate) {
        if (pose->isDetected())
            steps.append({ enter, gate });
        else if (!pose->isUndetermined())
            steps.append({ leave, gate });
    };
    if (const QSkeletonPose *top = m_all.value(arm.top))
        follow(top, arm.enterTop, arm.leaveTop, TopArea);
    if (const QSkeletonPose *area = m_all.value(arm.side))
        follow(area, arm.enterSide, arm.leaveSide, SideArea);
    if (const QSkeletonPose *front = m_all.value(arm.front)) {
        const bool inward = moving(side) && crossing(side) > 0;
        follow(front, inward ? arm.aboutToInteract : arm.enterFront, arm.leaveFront, Ungated);
    }
    const bool sidePoseDetected =
        side == QSkeletonData::LeftSide ? m_leftPoseDetected : m_rightPoseDetected;
    if (!sidePoseDetected && m_frame.armReliable(side))
        steps.append({ arm.intermediate, Ungated });
    return steps;
}
