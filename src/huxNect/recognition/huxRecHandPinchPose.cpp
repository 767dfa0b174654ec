#include "huxRecHandPinchPose.h"

huxRecHandPinchPose::huxRecHandPinchPose(QSkeletonData::QSkeletonSide side,
                                         QSkeletonDataHelper::PinchDirection direction,
                                         const VavodiParameters *parameters, QObject *parent)
    : QSidedSkeletonPoseRecognizer(side, parameters, parent)
    , m_direction(direction)
{ }

QString huxRecHandPinchPose::identifier() const
{
    return QStringLiteral("huxRecHandPinchPose");
}

QSkeletonPose::Result huxRecHandPinchPose::recognize(QSkeletonDataHelper &helper)
{
    const QSkeletonData &user = helper.user();
    if (!user.armReliable(side()))
        return QSkeletonPose::Undetermined;
    const QSkeletonDataPoint hand = user.hand(side());
    const bool vertical = m_direction == QSkeletonDataHelper::PinchUp
        || m_direction == QSkeletonDataHelper::PinchDown;
    const QSkeletonDataHelper::PinchDirection moved = vertical
        ? helper.recognizeHandPinchUpDown(hand.vec(), hand.lastVec(), 0.01)
        : helper.recognizeHandPinchLeftRight(hand.vec(), hand.lastVec(), 0.01);
    return moved == m_direction ? QSkeletonPose::Detected : QSkeletonPose::NotDetected;
}
