#include "QSidedSkeletonPoseRecognizer.h"

QSidedSkeletonPoseRecognizer::QSidedSkeletonPoseRecognizer(QSkeletonData::QSkeletonSide side,
                                                           const VavodiParameters *parameters,
                                                           QObject *parent)
    : QSkeletonPoseRecognizer(parameters, parent)
    , m_side(side)
{ }
