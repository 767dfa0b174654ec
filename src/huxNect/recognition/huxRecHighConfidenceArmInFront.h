#pragma once

#include "huxRecArmInFront.h"

/*!
 * The arm-in-front rule, confirmed by a nearly straight arm (cosine 0.7)
 * that points toward the sensor (depth component of at least 0.8): the
 * click area in front of the body.
 */
class HUXNECT_EXPORT huxRecHighConfidenceArmInFront : public huxRecArmInFront
{
public:
    huxRecHighConfidenceArmInFront(QSkeletonData::QSkeletonSide side,
                                   const VavodiParameters *parameters, QObject *parent = nullptr);

protected:
    QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                       const QSkeletonData &user) override;
};
