#include "QImageUShortAbstractWriter.h"

QImageUShortAbstractWriter::QImageUShortAbstractWriter() = default;

QImageUShortAbstractWriter::QImageUShortAbstractWriter(const QImageUShortAbstractWriter &other)
    : huxAbstractProcess(other)
{ }

QImageUShortAbstractWriter::~QImageUShortAbstractWriter() = default;
