#pragma once

#include "huxAbstractObject.h"

/*!
 * The framework's data object: what processes take as input and give as output.
 */
class HUXCORE_EXPORT huxAbstractData : public huxAbstractObject
{
    Q_OBJECT
public:
    explicit huxAbstractData(huxAbstractObject *parent = nullptr);
    ~huxAbstractData() override;
};
