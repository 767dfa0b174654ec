#pragma once

#include "QImageUShort.h"
#include "huxAbstractProcess.h"
#include "huxNect_export.h"

/*!
 * Reads a 16-bit single-channel image from a file. Implementations come from
 * plug-ins and are created by identifier through huxAbstractProcessFactory
 * (16-bit PNG files: "cvPng16Reader").
 */
class HUXNECT_EXPORT QImageUShortAbstractReader : public huxAbstractProcess
{
    Q_OBJECT
public:
    QImageUShortAbstractReader();
    QImageUShortAbstractReader(const QImageUShortAbstractReader &other);
    ~QImageUShortAbstractReader() override;

    // the image, or a null image when the file cannot be read
    virtual QImageUShort read(const QString &fileName) = 0;
};
