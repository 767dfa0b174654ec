#pragma once

#include "QSkeletonData.h"
#include "huxAbstractData.h"
#include "huxNect_export.h"

/*!
 * One skeleton frame as a framework data object, for the places that take
 * huxAbstractData.
 */
class HUXNECT_EXPORT huxSkeletonData : public huxAbstractData
{
    Q_OBJECT
public:
    huxSkeletonData();
    ~huxSkeletonData() override;

    QString description() const override;
    QString identifier() const override;

public slots:
    // the address of the held QSkeletonData
    void *data();
    // copies the QSkeletonData that `data` points to; a null pointer changes nothing
    void setData(void *data);

private:
    QSkeletonData m_data;
};
