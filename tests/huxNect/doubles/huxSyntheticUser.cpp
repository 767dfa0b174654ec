#include "huxSyntheticUser.h"

#include <QQuaternion>
#include <QRectF>
#include <QtMath>
#include <cmath>

namespace {
using Joints = QHash<QSkeletonData::BodyPartType, QVector3D>;

// focal length of the projection, in image widths per unit of x / z
constexpr float focal = 0.8f;

// shoulder, elbow, wrist and hand of one arm in body space (x mirrored for the left side)
void placeArm(Joints &joints, huxSyntheticUser::ArmPose pose, float side,
              QSkeletonData::BodyPartType elbow, QSkeletonData::BodyPartType wrist,
              QSkeletonData::BodyPartType hand, QSkeletonData::BodyPartType centeredHand,
              QSkeletonData::BodyPartType customCenteredHand, QSkeletonData::BodyPartType fingerTip)
{
    const QVector3D shoulder(side * 180.0f, 220.0f, 0.0f);
    QVector3D step; // from the shoulder, per 100 mm of arm
    switch (pose) {
    case huxSyntheticUser::ArmDown:
        step = QVector3D(0.0f, -100.0f, 0.0f);
        break;
    case huxSyntheticUser::ArmForward:
        step = QVector3D(0.0f, 0.0f, -100.0f);
        break;
    case huxSyntheticUser::ArmSideways:
        step = QVector3D(side * 100.0f, 0.0f, 0.0f);
        break;
    case huxSyntheticUser::ArmUp:
        step = QVector3D(0.0f, 100.0f, 0.0f);
        break;
    }
    joints.insert(elbow, shoulder + step * 2.8f);
    joints.insert(wrist, shoulder + step * 5.2f);
    joints.insert(hand, shoulder + step * 6.0f);
    joints.insert(centeredHand, shoulder + step * 6.0f);
    joints.insert(customCenteredHand, shoulder + step * 6.0f);
    joints.insert(fingerTip, shoulder + step * 6.8f);
}

// One arm stretched and swung forward from hanging (0 degrees) through
// pointing at the sensor (90) to straight up (180), in body space.
void placeRaisedArm(Joints &joints, double degrees, QSkeletonData::QSkeletonSide side)
{
    const bool right = side == QSkeletonData::RightSide;
    const QVector3D shoulder(right ? 180.0f : -180.0f, 220.0f, 0.0f);
    const double radians = qDegreesToRadians(degrees);
    // per 100 mm of arm
    const QVector3D step(0.0f, float(-100.0 * std::cos(radians)),
                         float(-100.0 * std::sin(radians)));
    joints.insert(right ? QSkeletonData::RightElbow : QSkeletonData::LeftElbow,
                  shoulder + step * 2.8f);
    joints.insert(right ? QSkeletonData::RightWrist : QSkeletonData::LeftWrist,
                  shoulder + step * 5.2f);
    for (const QSkeletonData::BodyPartType hand :
         { right ? QSkeletonData::RightHand : QSkeletonData::LeftHand,
           right ? QSkeletonData::RightCenteredHand : QSkeletonData::LeftCenteredHand,
           right ? QSkeletonData::RightCustomCenteredHand : QSkeletonData::LeftCustomCenteredHand })
        joints.insert(hand, shoulder + step * 6.0f);
    joints.insert(right ? QSkeletonData::RightFingerTip : QSkeletonData::LeftFingerTip,
                  shoulder + step * 6.8f);
}
} // namespace

huxSyntheticUser::huxSyntheticUser(int id)
    : m_id(id)
{ }

huxSyntheticUser &huxSyntheticUser::setTorso(const QVector3D &position)
{
    m_torso = position;
    return *this;
}

huxSyntheticUser &huxSyntheticUser::setArmPose(QSkeletonData::QSkeletonSide side, ArmPose pose)
{
    (side == QSkeletonData::RightSide ? m_rightArm : m_leftArm) = pose;
    m_raise.remove(side);
    return *this;
}

huxSyntheticUser &huxSyntheticUser::setArmRaise(QSkeletonData::QSkeletonSide side, double degrees)
{
    m_raise.insert(side, degrees);
    return *this;
}

huxSyntheticUser &huxSyntheticUser::setLean(double degrees)
{
    m_lean = degrees;
    return *this;
}

huxSyntheticUser &huxSyntheticUser::setTurn(double degrees)
{
    m_turn = degrees;
    return *this;
}

huxSyntheticUser &huxSyntheticUser::setConfidence(QSkeletonData::BodyPartType part,
                                                  double confidence)
{
    m_confidence.insert(part, confidence);
    return *this;
}

huxSyntheticUser &huxSyntheticUser::removeJoint(QSkeletonData::BodyPartType part)
{
    m_removed.append(part);
    return *this;
}

huxSyntheticUser &huxSyntheticUser::setHandState(QSkeletonData::QSkeletonSide side,
                                                 QSkeletonData::HandState state)
{
    (side == QSkeletonData::RightSide ? m_rightHandState : m_leftHandState) = state;
    return *this;
}

huxSyntheticUser &huxSyntheticUser::setMapsEnabled(bool enabled)
{
    m_maps = enabled;
    return *this;
}

QHash<QSkeletonData::BodyPartType, QVector3D> huxSyntheticUser::bodySpaceJoints() const
{
    Joints joints;
    joints.insert(QSkeletonData::Head, { 0.0f, 450.0f, 0.0f });
    joints.insert(QSkeletonData::Neck, { 0.0f, 250.0f, 0.0f });
    joints.insert(QSkeletonData::Torso, { 0.0f, 0.0f, 0.0f });
    joints.insert(QSkeletonData::CenterOfMass, { 0.0f, -50.0f, 0.0f });
    joints.insert(QSkeletonData::LeftShoulder, { -180.0f, 220.0f, 0.0f });
    joints.insert(QSkeletonData::RightShoulder, { 180.0f, 220.0f, 0.0f });
    joints.insert(QSkeletonData::LeftHip, { -100.0f, -200.0f, 0.0f });
    joints.insert(QSkeletonData::RightHip, { 100.0f, -200.0f, 0.0f });
    placeArm(joints, m_leftArm, -1.0f, QSkeletonData::LeftElbow, QSkeletonData::LeftWrist,
             QSkeletonData::LeftHand, QSkeletonData::LeftCenteredHand,
             QSkeletonData::LeftCustomCenteredHand, QSkeletonData::LeftFingerTip);
    placeArm(joints, m_rightArm, 1.0f, QSkeletonData::RightElbow, QSkeletonData::RightWrist,
             QSkeletonData::RightHand, QSkeletonData::RightCenteredHand,
             QSkeletonData::RightCustomCenteredHand, QSkeletonData::RightFingerTip);
    for (auto it = m_raise.cbegin(); it != m_raise.cend(); ++it)
        placeRaisedArm(joints, it.value(), it.key());
    return joints;
}

QVector3D huxSyntheticUser::jointPosition(QSkeletonData::BodyPartType part) const
{
    // turn first, then lean: the lean stays a pure sideways tilt
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(0.0f, 0.0f, 1.0f, float(-m_lean))
        * QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, float(m_turn));
    return m_torso + rotation.rotatedVector(bodySpaceJoints().value(part));
}

QPointF huxSyntheticUser::project(const QVector3D &position)
{
    return QPointF(0.5 + double(focal * position.x() / position.z()),
                   0.5 - double(focal * position.y() / position.z()));
}

QSkeletonData huxSyntheticUser::nextFrame()
{
    ++m_frames;
    QSkeletonData frame;
    frame.setId(m_id);
    frame.setSource(QSkeletonData::ONI);
    const bool first = m_frames == 1;
    frame.setTimeStamp(m_frames * frameIntervalMs);
    frame.setLastTimeStamp(first ? frame.timeStamp() : m_previous.timeStamp());
    frame.setFirstTimeStamp(first ? frame.timeStamp() : m_first.timeStamp());

    QRectF silhouette;
    const auto joints = bodySpaceJoints();
    for (auto it = joints.cbegin(); it != joints.cend(); ++it) {
        if (m_removed.contains(it.key()))
            continue;
        const QVector3D vec = jointPosition(it.key());
        const QPointF pos = project(vec);
        const double confidence = m_confidence.value(it.key(), 1.0);
        silhouette |= QRectF(pos, QSizeF(0.0, 0.0)).adjusted(-0.02, -0.02, 0.02, 0.02);
        const QSkeletonDataPoint previous =
            first ? QSkeletonDataPoint() : m_previous.bodyPart(it.key());
        const QSkeletonDataPoint earliest =
            first ? QSkeletonDataPoint() : m_first.bodyPart(it.key());
        const bool known = !first && m_previous.bodyParts().contains(it.key());
        frame.setBodyPart(
            it.key(),
            QSkeletonDataPoint(pos, known ? previous.pos() : pos, known ? earliest.pos() : pos, vec,
                               known ? previous.vec() : vec, known ? earliest.vec() : vec,
                               confidence, known ? previous.confidence() : confidence,
                               known ? earliest.confidence() : confidence));
    }

    if (m_maps) {
        QImageUShort depth(mapWidth, mapHeight);
        QImageUShort users(mapWidth, mapHeight);
        depth.fill(backgroundDepth);
        users.fill(0);
        for (int y = 0; y < mapHeight; ++y) {
            for (int x = 0; x < mapWidth; ++x) {
                const QPointF centre((x + 0.5) / mapWidth, (y + 0.5) / mapHeight);
                if (silhouette.contains(centre)) {
                    depth.setPixel(x, y, static_cast<unsigned short>(m_torso.z()));
                    users.setPixel(x, y, static_cast<unsigned short>(m_id));
                }
            }
        }
        frame.setDepthMap(depth);
        frame.setUserMap(users);
    }
    frame.setLeftHandState(m_leftHandState);
    frame.setRightHandState(m_rightHandState);

    if (first)
        m_first = frame;
    m_previous = frame;
    return frame;
}
