#include "huxRecHighConfidenceArmInFront.h"

#include "QSkeletonDataHelper.h"

huxRecHighConfidenceArmInFront::huxRecHighConfidenceArmInFront(QSkeletonData::QSkeletonSide side,
                                                               const VavodiParameters *parameters,
                                                               QObject *parent)
    : huxRecArmInFront(QStringLiteral("huxRecHighConfidenceArmInFront"), side, parameters, parent)
{ }

QSkeletonPose::Result huxRecHighConfidenceArmInFront::recognizeArm(QSkeletonDataHelper &helper,
                                                                   const QSkeletonData &user)
{
    const QSkeletonPose::Result inFront = huxRecArmInFront::recognizeArm(helper, user);
    if (inFront != QSkeletonPose::Detected)
        return inFront;
    return helper.recognizeArmInFront(user.shoulder(side()).vec(), user.elbow(side()).vec(),
                                      user.centeredHand(side()).vec(), 0.7, 0.8)
        ? QSkeletonPose::Detected
        : QSkeletonPose::NotDetected;
}
