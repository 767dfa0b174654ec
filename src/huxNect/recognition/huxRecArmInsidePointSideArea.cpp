#include "huxRecArmInsidePointSideArea.h"

#include "QSkeletonDataHelper.h"
#include "VavodiParameters.h"

#include <cmath>

huxRecArmInsidePointSideArea::huxRecArmInsidePointSideArea(QSkeletonData::QSkeletonSide side,
                                                           const VavodiParameters *parameters,
                                                           QObject *parent)
    : QSidedSkeletonPoseRecognizer(QStringLiteral("huxRecArmInsidePointSideArea"), side, parameters,
                                   parent)
{ }

QSkeletonPose::Result huxRecArmInsidePointSideArea::recognizeArm(QSkeletonDataHelper &,
                                                                 const QSkeletonData &user)
{
    const Limits limit = limits(touchlessParameters()->lrMenuParams());
    const QVector3D shoulders = (user.leftShoulder().vec() + user.rightShoulder().vec()) / 2.0f;
    const QVector3D hips = (user.leftHip().vec() + user.rightHip().vec()) / 2.0f;
    const double torso = double((shoulders - hips).length());
    const QVector3D d = user.centeredHand(side()).vec() - shoulders;
    if (torso > double(d.length()) * limit.stretch)
        return QSkeletonPose::NotDetected;
    const float inPlane = std::sqrt(d.x() * d.x() + d.y() * d.y());
    if (std::abs(std::atan2(double(d.z()), double(inPlane))) > limit.horizontal)
        return QSkeletonPose::NotDetected;
    const double outward = side() == QSkeletonData::RightSide ? double(d.x()) : -double(d.x());
    if (outward < 0.0)
        return QSkeletonPose::NotDetected;
    return std::abs(std::atan2(double(d.y()), outward)) <= limit.vertical
        ? QSkeletonPose::Detected
        : QSkeletonPose::NotDetected;
}
