#pragma once

#include "QSkeletonPoseRecognizer.h"

/*!
 * The user faces the sensor: the body's facing normal (shoulder line across
 * the upright torso direction) points toward the sensor's depth axis by more
 * than 0.7. Looks at the frame as received; never undetermined.
 */
class HUXNECT_EXPORT huxRecFacingPose : public QSkeletonPoseRecognizer
{
public:
    explicit huxRecFacingPose(const VavodiParameters *parameters, QObject *parent = nullptr);

    QSkeletonPose::Result recognize(QSkeletonDataHelper &helper) override;
};
