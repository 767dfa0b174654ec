#pragma once

#include "QSidedSkeletonPoseRecognizer.h"

/*!
 * The arm is stretched in front of the body: the centred hand lies on the
 * line from the reference shoulder through the elbow, within the stretch
 * limit, and its direction from that shoulder stays within the horizontal and
 * vertical angle limits of the interaction group.
 */
class HUXNECT_EXPORT huxRecArmInFront : public QSidedSkeletonPoseRecognizer
{
public:
    huxRecArmInFront(QSkeletonData::QSkeletonSide side, const VavodiParameters *parameters,
                     QObject *parent = nullptr);

protected:
    QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                       const QSkeletonData &user) override;
    // a stricter variant, under its own identifier
    huxRecArmInFront(const QString &identifier, QSkeletonData::QSkeletonSide side,
                     const VavodiParameters *parameters, QObject *parent);
};
