#pragma once

#include "QSkeletonPoseRecognizer.h"

/*!
 * A pose recognizer for one arm (LeftSide or RightSide).
 */
class HUXNECT_EXPORT QSidedSkeletonPoseRecognizer : public QSkeletonPoseRecognizer
{
    Q_OBJECT
public:
    QSkeletonData::QSkeletonSide side() const { return m_side; }
    //! Undetermined while the user's arm on this side is not reliable, else recognizeArm().
    QSkeletonPose::Result recognize(QSkeletonDataHelper &helper) override;

protected:
    // the user of helper, whose arm on this side is reliable
    virtual QSkeletonPose::Result recognizeArm(QSkeletonDataHelper &helper,
                                               const QSkeletonData &user) = 0;
    QSidedSkeletonPoseRecognizer(QSkeletonData::QSkeletonSide side,
                                 const VavodiParameters *parameters, QObject *parent);
    QSidedSkeletonPoseRecognizer(const QString &identifier, QSkeletonData::QSkeletonSide side,
                                 const VavodiParameters *parameters, QObject *parent);

private:
    QSkeletonData::QSkeletonSide m_side;
};
