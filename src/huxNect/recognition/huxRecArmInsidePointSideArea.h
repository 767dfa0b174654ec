#pragma once

#include "QSidedSkeletonPoseRecognizer.h"

/*!
 * The arm pointing sideways, out to its own side: stretched (torso length
 * within the stretch limit of the hand's distance from the shoulders' middle),
 * close to the image plane (horizontal limit) and near the horizontal
 * (vertical limit), with the limits of the side-menu group.
 */
class HUXNECT_EXPORT huxRecArmInsidePointSideArea : public QSidedSkeletonPoseRecognizer
{
    Q_OBJECT
public:
    huxRecArmInsidePointSideArea(QSkeletonData::QSkeletonSide side,
                                 const VavodiParameters *parameters, QObject *parent = nullptr);

protected:
    QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                       const QSkeletonData &user) override;
};
