#include "QHandSkeletonPoseRecognizer.h"

QHandSkeletonPoseRecognizer::QHandSkeletonPoseRecognizer(QSkeletonData::QSkeletonSide side,
                                                         const VavodiParameters *parameters,
                                                         QObject *parent)
    : QSidedSkeletonPoseRecognizer(side, parameters, parent)
{ }
