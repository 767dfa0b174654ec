#pragma once

#include "QSidedSkeletonPoseRecognizer.h"
#include "QSkeletonDataHelper.h"

/*!
 * The hand swiped in one direction since the previous frame (at least 0.1).
 */
class HUXNECT_EXPORT huxRecSwipePose : public QSidedSkeletonPoseRecognizer
{
public:
    huxRecSwipePose(QSkeletonData::QSkeletonSide side,
                    QSkeletonDataHelper::SwipeDirection direction,
                    const VavodiParameters *parameters, QObject *parent = nullptr);

    QSkeletonDataHelper::SwipeDirection direction() const { return m_direction; }
    QString identifier() const override;
    QSkeletonPose::Result recognize(QSkeletonDataHelper &helper) override;

private:
    QSkeletonDataHelper::SwipeDirection m_direction;
};
