#include "QDefaultSkeletonPose.h"

QDefaultSkeletonPose::QDefaultSkeletonPose(QSkeletonPoseType type, float confidence)
    : QSkeletonPose(confidence)
    , m_type(type)
{ }
