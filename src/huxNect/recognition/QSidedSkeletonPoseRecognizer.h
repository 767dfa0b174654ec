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

protected:
    QSidedSkeletonPoseRecognizer(QSkeletonData::QSkeletonSide side,
                                 const VavodiParameters *parameters, QObject *parent);

private:
    QSkeletonData::QSkeletonSide m_side;
};
