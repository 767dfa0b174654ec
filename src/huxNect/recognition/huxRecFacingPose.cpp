#include "huxRecFacingPose.h"

#include "QSkeletonDataHelper.h"
#include "huxMathHelper.h"

huxRecFacingPose::huxRecFacingPose(const VavodiParameters *parameters, QObject *parent)
    : QSkeletonPoseRecognizer(QStringLiteral("huxRecFacingPose"), parameters, parent)
{ }

QSkeletonPose::Result huxRecFacingPose::recognize(QSkeletonDataHelper &helper)
{
    const QSkeletonData &data = helper.data();
    QVector3D up = huxMathHelper::direction(data.torso().vec(), data.head().vec());
    up.setX(0.0f);
    up.normalize();
    const QVector3D across = data.rightShoulder().vec() - data.leftShoulder().vec();
    return QVector3D::crossProduct(across, up).normalized().z() > 0.7f ? QSkeletonPose::Detected
                                                                       : QSkeletonPose::NotDetected;
}
