#pragma once

#include "QSkeletonPose.h"

/*!
 * A pose of one of the built-in types (below CustomSkeletonPose).
 */
class HUXNECT_EXPORT QDefaultSkeletonPose : public QSkeletonPose
{
public:
    QDefaultSkeletonPose(QSkeletonPoseType type, float confidence);

    QSkeletonPoseType poseType() const override { return m_type; }

private:
    QSkeletonPoseType m_type;
};
