#include "huxRecSwipePose.h"

huxRecSwipePose::huxRecSwipePose(QSkeletonData::QSkeletonSide side,
                                 QSkeletonDataHelper::SwipeDirection direction,
                                 const VavodiParameters *parameters, QObject *parent)
    : QSidedSkeletonPoseRecognizer(side, parameters, parent)
    , m_direction(direction)
{ }

QString huxRecSwipePose::identifier() const
{
    return QStringLiteral("huxRecSwipePose");
}

QSkeletonPose::Result huxRecSwipePose::recognize(QSkeletonDataHelper &helper)
{
    const QSkeletonData &user = helper.user();
    if (!user.armReliable(side()))
        return QSkeletonPose::Undetermined;
    return helper.recognizeSwipeGesture(user.hand(side()), 0.1) == m_direction
        ? QSkeletonPose::Detected
        : QSkeletonPose::NotDetected;
}
