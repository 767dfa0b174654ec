#include "huxRecArmInFront.h"

#include "QSkeletonDataHelper.h"
#include "VavodiParameters.h"
#include "huxMathHelper.h"

#include <cmath>

huxRecArmInFront::huxRecArmInFront(QSkeletonData::QSkeletonSide side,
                                   const VavodiParameters *parameters, QObject *parent)
    : huxRecArmInFront(QStringLiteral("huxRecArmInFront"), side, parameters, parent)
{ }

huxRecArmInFront::huxRecArmInFront(const QString &identifier, QSkeletonData::QSkeletonSide side,
                                   const VavodiParameters *parameters, QObject *parent)
    : QSidedSkeletonPoseRecognizer(identifier, side, parameters, parent)
{ }

QSkeletonPose::Result huxRecArmInFront::recognizeArm(QSkeletonDataHelper &helper,
                                                     const QSkeletonData &user)
{
    const Limits limit = limits(touchlessParameters()->interactionParams());
    const QVector3D shoulder = reference(helper).shoulder(side()).vec();
    const QVector3D hand = user.centeredHand(side()).vec();
    if (!huxMathHelper::areColinear(shoulder, user.elbow(side()).vec(), hand, limit.stretch))
        return QSkeletonPose::NotDetected;
    const QVector3D d = (hand - shoulder).normalized();
    // single precision throughout, so that a hand exactly on a limit angle counts as inside
    const bool inside = std::abs(std::atan2(d.x(), -d.z())) <= float(limit.horizontal)
        && std::abs(std::atan2(d.y(), -d.z())) <= float(limit.vertical);
    return inside ? QSkeletonPose::Detected : QSkeletonPose::NotDetected;
}
