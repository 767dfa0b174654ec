#pragma once

#include "QSidedSkeletonPoseRecognizer.h"

/*!
 * A pose recognizer for one hand that also keeps the hand state it
 * classified (HandElse until a subclass sets one).
 */
class HUXNECT_EXPORT QHandSkeletonPoseRecognizer : public QSidedSkeletonPoseRecognizer
{
    Q_OBJECT
public:
    QSkeletonData::HandState handState() const { return m_handState; }

protected:
    QHandSkeletonPoseRecognizer(QSkeletonData::QSkeletonSide side,
                                const VavodiParameters *parameters, QObject *parent);
    void setHandState(QSkeletonData::HandState state) { m_handState = state; }

private:
    QSkeletonData::HandState m_handState = QSkeletonData::HandElse;
};
