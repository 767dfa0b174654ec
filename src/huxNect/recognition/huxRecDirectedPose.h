#pragma once

#include "QSidedSkeletonPoseRecognizer.h"

/*!
 * A recognizer of a hand movement in one direction (a Direction value of
 * QSkeletonDataHelper) on one side.
 */
template<typename Direction> class huxRecDirectedPose : public QSidedSkeletonPoseRecognizer
{
public:
    Direction direction() const { return m_direction; }

protected:
    huxRecDirectedPose(const QString &identifier, QSkeletonData::QSkeletonSide side,
                       Direction direction, const VavodiParameters *parameters, QObject *parent)
        : QSidedSkeletonPoseRecognizer(identifier, side, parameters, parent)
        , m_direction(direction)
    { }

private:
    Direction m_direction;
};
