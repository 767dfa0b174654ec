#include "huxAbstractFactory.h"

huxAbstractFactory::huxAbstractFactory(QObject *parent)
    : QObject(parent)
{
}

huxAbstractFactory::~huxAbstractFactory() = default;
