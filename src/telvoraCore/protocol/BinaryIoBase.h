#pragma once

#include "telvoraCore_export.h"

class QIODevice;

// Common state of the binary reader and writer: the device they work on and the
// packet stream version that selects the layout of version-dependent bodies.
// The device is not owned and must outlive the reader or writer.
class TELVORACORE_EXPORT BinaryIoBase
{
public:
    int streamVersion() const { return m_streamVersion; }
    void setStreamVersion(int streamVersion) { m_streamVersion = streamVersion; }

    QIODevice *device() const { return m_device; }

protected:
    BinaryIoBase(QIODevice *device, int streamVersion);

private:
    QIODevice *m_device;
    int m_streamVersion;
};
