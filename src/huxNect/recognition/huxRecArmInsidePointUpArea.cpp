#include "huxRecArmInsidePointUpArea.h"

#include "QSkeletonDataHelper.h"

huxRecArmInsidePointUpArea::huxRecArmInsidePointUpArea(QSkeletonData::QSkeletonSide side,
                                                       const VavodiParameters *parameters,
                                                       QObject *parent)
    : QSidedSkeletonPoseRecognizer(QStringLiteral("huxRecArmInsidePointUpArea"), side, parameters,
                                   parent)
{ }

QSkeletonPose::Result huxRecArmInsidePointUpArea::recognizeArm(QSkeletonDataHelper &helper,
                                                               const QSkeletonData &user)
{
    const QVector3D head = user.head().vec();
    const bool alternate = useAlternateDetectionArea();
    const QVector3D above = alternate ? (user.neck().vec() + head) / 2.0f : head;
    const double tolerance = alternate ? 1.0 : 0.7;
    return helper.recognizeArmAboveHead(user.shoulder(side()).vec(), user.elbow(side()).vec(),
                                        user.centeredHand(side()).vec(), above, tolerance)
        ? QSkeletonPose::Detected
        : QSkeletonPose::NotDetected;
}
