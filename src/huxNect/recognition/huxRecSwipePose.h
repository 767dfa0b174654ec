#pragma once

#include "QSkeletonDataHelper.h"
#include "huxRecDirectedPose.h"

/*!
 * The hand swiped in one direction since the previous frame (at least 0.1).
 */
class HUXNECT_EXPORT huxRecSwipePose
    : public huxRecDirectedPose<QSkeletonDataHelper::SwipeDirection>
{
public:
    huxRecSwipePose(QSkeletonData::QSkeletonSide side,
                    QSkeletonDataHelper::SwipeDirection direction,
                    const VavodiParameters *parameters, QObject *parent = nullptr);

protected:
    QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                       const QSkeletonData &user) override;
};
