#pragma once

#include "QSkeletonData.h"

#include <QHash>
#include <QPointF>
#include <QVector3D>

/*!
 * Builds the frames of one synthetic tracked user, as a sensor plug-in would
 * deliver them: an upright body facing the sensor, arms in chosen poses, 2-D
 * positions projected from the 3-D ones, frames 33 ms apart whose last*
 * fields hold the previous frame's values and first* fields the first
 * frame's, and tiny depth and user maps.
 *
 * Sensor space in millimetres: x to the user's right (the left side has the
 * smaller x), y upward, z the distance from the sensor. Every joint is fully
 * tracked (confidence 1.0) unless set otherwise.
 *
 *     huxSyntheticUser user(7);
 *     user.setTorso({0, 0, 2000}).setArmPose(QSkeletonData::RightSide,
 * huxSyntheticUser::ArmForward); QSkeletonData first = user.nextFrame();
 *     user.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmUp);
 *     QSkeletonData second = user.nextFrame(); // the right hand moved since `first`
 */
class huxSyntheticUser
{
public:
    enum ArmPose {
        ArmDown, // hanging beside the body
        ArmForward, // stretched toward the sensor at shoulder height
        ArmSideways, // stretched out to the side at shoulder height
        ArmUp // stretched above the shoulder
    };

    static constexpr qint64 frameIntervalMs = 33;
    static constexpr int mapWidth = 16;
    static constexpr int mapHeight = 12;
    // depth of the background in the depth map
    static constexpr unsigned short backgroundDepth = 4000;

    explicit huxSyntheticUser(int id = 1);

    // where the torso is; default (0, 0, 2000)
    huxSyntheticUser &setTorso(const QVector3D &position);
    huxSyntheticUser &setArmPose(QSkeletonData::QSkeletonSide side, ArmPose pose);
    // the stretched arm swung forward: 0 degrees hangs down (ArmDown), 90
    // points at the sensor (ArmForward), 180 straight up; a later
    // setArmPose() for the side replaces it
    huxSyntheticUser &setArmRaise(QSkeletonData::QSkeletonSide side, double degrees);
    // sideways lean of the upper body about the torso, degrees; positive
    // leans toward +x (verticalAngle() gives it back)
    huxSyntheticUser &setLean(double degrees);
    // turn about the vertical axis through the torso, degrees; 0 faces the
    // sensor (facingAngle() gives its cosine)
    huxSyntheticUser &setTurn(double degrees);
    huxSyntheticUser &setConfidence(QSkeletonData::BodyPartType part, double confidence);
    // leaves the joint out of the frames
    huxSyntheticUser &removeJoint(QSkeletonData::BodyPartType part);
    // set after the maps, so the frames keep them
    huxSyntheticUser &setHandState(QSkeletonData::QSkeletonSide side,
                                   QSkeletonData::HandState state);
    // without maps the frames carry null depth and user maps
    huxSyntheticUser &setMapsEnabled(bool enabled);

    // the next frame, 33 ms after the previous one (the first at 33 ms)
    QSkeletonData nextFrame();

    // the 3-D position of a joint in the current pose
    QVector3D jointPosition(QSkeletonData::BodyPartType part) const;
    // the normalised 2-D image position of a sensor-space point
    static QPointF project(const QVector3D &position);

private:
    QHash<QSkeletonData::BodyPartType, QVector3D> bodySpaceJoints() const;

    int m_id;
    QVector3D m_torso { 0.0f, 0.0f, 2000.0f };
    ArmPose m_leftArm = ArmDown;
    ArmPose m_rightArm = ArmDown;
    QHash<QSkeletonData::QSkeletonSide, double> m_raise;
    double m_lean = 0.0;
    double m_turn = 0.0;
    bool m_maps = true;
    QHash<QSkeletonData::BodyPartType, double> m_confidence;
    QList<QSkeletonData::BodyPartType> m_removed;
    QSkeletonData::HandState m_leftHandState = QSkeletonData::HandElse;
    QSkeletonData::HandState m_rightHandState = QSkeletonData::HandElse;
    QSkeletonData m_previous;
    QSkeletonData m_first;
    qint64 m_frames = 0;
};
