#pragma once

#include "QImageUShort.h"
#include "huxAbstractProcess.h"
#include "huxNect_export.h"

/*!
 * Writes a 16-bit single-channel image to a file. Implementations come from
 * plug-ins and are created by identifier through huxAbstractProcessFactory.
 */
class HUXNECT_EXPORT QImageUShortAbstractWriter : public huxAbstractProcess
{
    Q_OBJECT
public:
    QImageUShortAbstractWriter();
    QImageUShortAbstractWriter(const QImageUShortAbstractWriter &other);
    ~QImageUShortAbstractWriter() override;

    // the image that write() stores
    virtual void setImage(const QImageUShort &image) = 0;
    // the file that write() creates or replaces
    virtual void setFileName(const QString &fileName) = 0;
    // false when the image is null or the file cannot be written
    virtual bool write() = 0;
};
