#pragma once

#include "QSidedSkeletonPoseRecognizer.h"
#include "QSkeletonDataHelper.h"

/*!
 * The hand moved in one direction since the previous frame (more than 0.01,
 * mostly along that direction).
 */
class HUXNECT_EXPORT huxRecHandPinchPose : public QSidedSkeletonPoseRecognizer
{
public:
    huxRecHandPinchPose(QSkeletonData::QSkeletonSide side,
                        QSkeletonDataHelper::PinchDirection direction,
                        const VavodiParameters *parameters, QObject *parent = nullptr);

    QSkeletonDataHelper::PinchDirection direction() const { return m_direction; }
    QString identifier() const override;
    QSkeletonPose::Result recognize(QSkeletonDataHelper &helper) override;

private:
    QSkeletonDataHelper::PinchDirection m_direction;
};
