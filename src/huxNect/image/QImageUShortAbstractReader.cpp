#include "QImageUShortAbstractReader.h"

QImageUShortAbstractReader::QImageUShortAbstractReader() = default;

QImageUShortAbstractReader::QImageUShortAbstractReader(const QImageUShortAbstractReader &other)
    : huxAbstractProcess(other)
{ }

QImageUShortAbstractReader::~QImageUShortAbstractReader() = default;
