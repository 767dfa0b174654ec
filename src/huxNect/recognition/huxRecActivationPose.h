#pragma once

#include "QSkeletonPoseRecognizer.h"

/*!
 * Both forearms held crossed in front of the torso, about at right angles
 * (cosine between them below 0.5 in magnitude). Looks at the frame as received.
 */
class HUXNECT_EXPORT huxRecActivationPose : public QSkeletonPoseRecognizer
{
public:
    explicit huxRecActivationPose(const VavodiParameters *parameters, QObject *parent = nullptr);

    QSkeletonPose::Result recognize(QSkeletonDataHelper &helper) override;
};
