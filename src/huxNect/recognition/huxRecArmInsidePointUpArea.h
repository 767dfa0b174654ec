#pragma once

#include "QSidedSkeletonPoseRecognizer.h"

/*!
 * The arm raised above the head (with the alternate area: above the middle
 * of neck and head, with a looser body-plane tolerance).
 */
class HUXNECT_EXPORT huxRecArmInsidePointUpArea : public QSidedSkeletonPoseRecognizer
{
public:
    huxRecArmInsidePointUpArea(QSkeletonData::QSkeletonSide side,
                               const VavodiParameters *parameters, QObject *parent = nullptr);

protected:
    QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                       const QSkeletonData &user) override;
};
