#include "huxAbstractData.h"

huxAbstractData::huxAbstractData(huxAbstractObject *parent)
    : huxAbstractObject(parent)
{
}

huxAbstractData::~huxAbstractData() = default;
