#include "huxRecArmDefaultPose.h"

#include "QSkeletonDataHelper.h"
#include "VavodiParameters.h"

huxRecArmDefaultPose::huxRecArmDefaultPose(QSkeletonData::QSkeletonSide side,
                                           const VavodiParameters *parameters, QObject *parent)
    : QSidedSkeletonPoseRecognizer(QStringLiteral("huxRecArmDefaultPose"), side, parameters, parent)
{ }

QSkeletonPose::Result huxRecArmDefaultPose::recognizeArm(QSkeletonDataHelper &helper,
                                                         const QSkeletonData &user)
{
    const QSkeletonData &ref = reference(helper);
    const double distance = touchlessParameters()->defaultDistance();
    const QVector3D hand = user.centeredHand(side()).vec();
    const QVector3D v = hand - ref.centerOfMass().vec();
    const double horizontal = double(v.x() * v.x() + v.z() * v.z());
    const bool belowHead = hand.y() - ref.head().vec().y() < 0.0f;
    return (horizontal < distance * distance && belowHead) || v.z() > 0.0f
        ? QSkeletonPose::Detected
        : QSkeletonPose::NotDetected;
}
