#include "BinaryIoBase.h"

BinaryIoBase::BinaryIoBase(QIODevice *device, int streamVersion)
    : m_device(device)
    , m_streamVersion(streamVersion)
{ }
