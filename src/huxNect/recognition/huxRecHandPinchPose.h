#pragma once

#include "QSkeletonDataHelper.h"
#include "huxRecDirectedPose.h"

/*!
 * The hand moved in one direction since the previous frame (more than 0.01,
 * mostly along that direction).
 */
class HUXNECT_EXPORT huxRecHandPinchPose
    : public huxRecDirectedPose<QSkeletonDataHelper::PinchDirection>
{
public:
    huxRecHandPinchPose(QSkeletonData::QSkeletonSide side,
                        QSkeletonDataHelper::PinchDirection direction,
                        const VavodiParameters *parameters, QObject *parent = nullptr);

protected:
    QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                       const QSkeletonData &user) override;
};
