#include "QAbstractClassifier.h"

QAbstractClassifier::QAbstractClassifier(huxAbstractProcess *parent)
    : huxAbstractProcess(parent)
{ }

QAbstractClassifier::~QAbstractClassifier() = default;
