#include "huxRecActivationPose2.h"

#include "QSkeletonDataHelper.h"
#include "huxNectLogging.h"
#include "huxRecCrossedForearms.h"

#include <cmath>

huxRecActivationPose2::huxRecActivationPose2(const VavodiParameters *parameters, QObject *parent)
    : QSkeletonPoseRecognizer(QStringLiteral("huxRecActivationPose2"), parameters, parent)
{ }

QSkeletonPose::Result huxRecActivationPose2::recognize(QSkeletonDataHelper &helper)
{
    const QSkeletonData &data = helper.data();
    if (!data.leftArmReliable() || !data.rightArmReliable())
        return QSkeletonPose::Undetermined;
    const std::optional<double> cosine = huxRecCrossedForearms::cosine(data);
    if (!cosine)
        return QSkeletonPose::NotDetected;
    const bool detected = std::abs(*cosine + 1.0) < 0.5;
    qCDebug(lcHuxNect) << (detected ? " Detected" : " not Detected");
    return detected ? QSkeletonPose::Detected : QSkeletonPose::NotDetected;
}
