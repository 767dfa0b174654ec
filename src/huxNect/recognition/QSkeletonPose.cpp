#include "QSkeletonPose.h"

QSkeletonPose::QSkeletonPose(float confidence)
    : m_confidence(confidence)
{ }

QSkeletonPose::~QSkeletonPose() = default;

QSkeletonPose::Result QSkeletonPose::state() const
{
    if (m_confidence < 0.2f)
        return NotDetected;
    if (m_confidence > 0.8f)
        return Detected;
    return Undetermined;
}

void QSkeletonPose::setState(Result result)
{
    switch (result) {
    case Detected:
        m_confidence = 1.0f;
        break;
    case Undetermined:
        m_confidence = 0.5f;
        break;
    default:
        m_confidence = 0.0f;
        break;
    }
}
