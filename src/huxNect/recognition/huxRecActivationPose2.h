#pragma once

#include "QSkeletonPoseRecognizer.h"

/*!
 * Both forearms held in front of the torso, one above the other and pointing
 * at each other (cosine between them within 0.5 of -1). Looks at the frame as
 * received.
 */
class HUXNECT_EXPORT huxRecActivationPose2 : public QSkeletonPoseRecognizer
{
public:
    explicit huxRecActivationPose2(const VavodiParameters *parameters, QObject *parent = nullptr);

    QSkeletonPose::Result recognize(QSkeletonDataHelper &helper) override;
};
