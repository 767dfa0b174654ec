#pragma once

#include "QImageUShortAbstractReader.h"

/*!
 * Stands for the plug-in that reads 16-bit grey PNG files ("cvPng16Reader"),
 * on Qt's own PNG reader. Files that are not 16-bit grey, and pictures of
 * more than MaxPixels (read from the header, before decoding), read as a
 * null image.
 */
class huxQtPng16Reader : public QImageUShortAbstractReader
{
    Q_OBJECT
public:
    static QString processIdentifier() { return QStringLiteral("cvPng16Reader"); }
    //! 8192 x 8192, far above any depth sensor: 128 MiB of 16-bit samples
    static constexpr qint64 MaxPixels = qint64(8192) * 8192;
    // registers the reader with the process factory; false when the
    // identifier is taken already
    static bool registerProcess();

    QString identifier() const override;
    int update() override;
    QImageUShort read(const QString &fileName) override;
};
