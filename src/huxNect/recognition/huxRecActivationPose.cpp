#include "huxRecActivationPose.h"

#include "QSkeletonDataHelper.h"
#include "huxRecCrossedForearms.h"

#include <cmath>

huxRecActivationPose::huxRecActivationPose(const VavodiParameters *parameters, QObject *parent)
    : QSkeletonPoseRecognizer(QStringLiteral("huxRecActivationPose"), parameters, parent)
{ }

QSkeletonPose::Result huxRecActivationPose::recognize(QSkeletonDataHelper &helper)
{
    const QSkeletonData &data = helper.data();
    if (!data.leftArmReliable() || !data.rightArmReliable())
        return QSkeletonPose::Undetermined;
    const std::optional<double> cosine = huxRecCrossedForearms::cosine(data);
    return cosine && std::abs(*cosine) < 0.5 ? QSkeletonPose::Detected : QSkeletonPose::NotDetected;
}
