#pragma once

#include "QImageUShortAbstractReader.h"

/*!
 * Stands for the plug-in that reads 16-bit grey PNG files ("cvPng16Reader"),
 * on Qt's own PNG reader. Files that are not 16-bit grey read as a null image.
 */
class huxQtPng16Reader : public QImageUShortAbstractReader
{
    Q_OBJECT
public:
    static QString processIdentifier() { return QStringLiteral("cvPng16Reader"); }
    // registers the reader with the process factory; false when the
    // identifier is taken already
    static bool registerProcess();

    QString identifier() const override;
    int update() override;
    QImageUShort read(const QString &fileName) override;
};
