#include "huxRecHandPinchPose.h"

huxRecHandPinchPose::huxRecHandPinchPose(QSkeletonData::QSkeletonSide side,
                                         QSkeletonDataHelper::PinchDirection direction,
                                         const VavodiParameters *parameters, QObject *parent)
    : huxRecDirectedPose(QStringLiteral("huxRecHandPinchPose"), side, direction, parameters, parent)
{ }

QSkeletonPose::Result huxRecHandPinchPose::recognizeArm(QSkeletonDataHelper &helper,
                                                        const QSkeletonData &user)
{
    const QSkeletonDataPoint hand = user.hand(side());
    const bool vertical = direction() == QSkeletonDataHelper::PinchUp
        || direction() == QSkeletonDataHelper::PinchDown;
    const QSkeletonDataHelper::PinchDirection moved = vertical
        ? helper.recognizeHandPinchUpDown(hand.vec(), hand.lastVec(), 0.01)
        : helper.recognizeHandPinchLeftRight(hand.vec(), hand.lastVec(), 0.01);
    return moved == direction() ? QSkeletonPose::Detected : QSkeletonPose::NotDetected;
}
