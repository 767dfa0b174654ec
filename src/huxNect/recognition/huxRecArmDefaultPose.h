#pragma once

#include "QSidedSkeletonPoseRecognizer.h"

/*!
 * The arm at rest: the centred hand hangs below the head within the default
 * distance of the body's centre of mass (horizontally), or lies behind it.
 */
class HUXNECT_EXPORT huxRecArmDefaultPose : public QSidedSkeletonPoseRecognizer
{
public:
    huxRecArmDefaultPose(QSkeletonData::QSkeletonSide side, const VavodiParameters *parameters,
                         QObject *parent = nullptr);

protected:
    QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                       const QSkeletonData &user) override;
};
