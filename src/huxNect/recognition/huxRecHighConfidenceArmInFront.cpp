#include "huxRecHighConfidenceArmInFront.h"

#include "QSkeletonDataHelper.h"

huxRecHighConfidenceArmInFront::huxRecHighConfidenceArmInFront(QSkeletonData::QSkeletonSide side,
                                                               const VavodiParameters *parameters,
                                                               QObject *parent)
    : huxRecArmInFront(side, parameters, parent)
{ }

QString huxRecHighConfidenceArmInFront::identifier() const
{
    return QStringLiteral("huxRecHighConfidenceArmInFront");
}

QSkeletonPose::Result huxRecHighConfidenceArmInFront::recognize(QSkeletonDataHelper &helper)
{
    const QSkeletonPose::Result inFront = huxRecArmInFront::recognize(helper);
    if (inFront != QSkeletonPose::Detected)
        return inFront;
    const QSkeletonData &user = helper.user();
    return helper.recognizeArmInFront(user.shoulder(side()).vec(), user.elbow(side()).vec(),
                                      user.centeredHand(side()).vec(), 0.7, 0.8)
        ? QSkeletonPose::Detected
        : QSkeletonPose::NotDetected;
}
