#include "QSkeletonDataFeatureExtractor.h"

QSkeletonDataFeatureExtractor::QSkeletonDataFeatureExtractor(QObject *parent)
    : QSkeletonDataAbstractProcess(parent)
{ }

QSkeletonDataFeatureExtractor::~QSkeletonDataFeatureExtractor() = default;
