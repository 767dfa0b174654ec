#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

#include <QSize>

// The size of the client's display widget in device pixels. A new packet holds
// the invalid size (-1, -1), which goes on the wire as 65535 x 65535.
class TELVORACORE_EXPORT WindowPacket : public IPacket
{
public:
    WindowPacket();

    QSize windowSize() const { return m_windowSize; }
    void setWindowSize(const QSize &size) { m_windowSize = size; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    QSize m_windowSize;
};
