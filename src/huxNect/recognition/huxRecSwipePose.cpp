#include "huxRecSwipePose.h"

huxRecSwipePose::huxRecSwipePose(QSkeletonData::QSkeletonSide side,
                                 QSkeletonDataHelper::SwipeDirection direction,
                                 const VavodiParameters *parameters, QObject *parent)
    : huxRecDirectedPose(QStringLiteral("huxRecSwipePose"), side, direction, parameters, parent)
{ }

QSkeletonPose::Result huxRecSwipePose::recognizeArm(QSkeletonDataHelper &helper,
                                                    const QSkeletonData &user)
{
    return helper.recognizeSwipeGesture(user.hand(side()), 0.1) == direction()
        ? QSkeletonPose::Detected
        : QSkeletonPose::NotDetected;
}
