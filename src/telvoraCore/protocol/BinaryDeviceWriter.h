#pragma once

#include "BinaryIoBase.h"
#include "telvoraCore_export.h"

#include <QByteArray>
#include <QtEndian>

#include <type_traits>

// Writes fixed-width little-endian values to a QIODevice. It never waits nor
// retries and succeeds only when the device accepted all of the bytes.
//
// Unbuffered, every write is one QIODevice::write(). Gathered, values and
// small blocks are collected in the writer and handed to the device together,
// before the next block too large to collect and at flush(): a packet's header
// and fixed fields then take one write, its payload another, and nothing is
// copied twice. A gathered writer reports a refusal by the device at the write
// that hands the bytes over; bytes not flushed are never written.
class TELVORACORE_EXPORT BinaryDeviceWriter : public BinaryIoBase
{
public:
    enum Mode { Unbuffered, Gathered };

    BinaryDeviceWriter(QIODevice *device, int streamVersion, Mode mode = Unbuffered);

    template<typename T> bool writeValue(T value)
    {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>,
                      "only fixed-width scalars have a wire image");
        uchar bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        return writeRaw(reinterpret_cast<const char *>(bytes), qint64(sizeof(T)));
    }

    bool writeBool(bool value) { return writeValue<quint8>(value ? 1 : 0); }
    bool writeInt8(qint8 value) { return writeValue(value); }
    bool writeUInt8(quint8 value) { return writeValue(value); }
    bool writeInt16(qint16 value) { return writeValue(value); }
    bool writeUInt16(quint16 value) { return writeValue(value); }
    bool writeInt(qint32 value) { return writeValue(value); }
    bool writeUInt(quint32 value) { return writeValue(value); }
    bool writeInt64(qint64 value) { return writeValue(value); }
    bool writeFloat(float value) { return writeValue(value); }
    bool writeReal(double value) { return writeValue(value); }

    // The raw bytes, no length prefix.
    bool writeBytes(const QByteArray &bytes);

    // Hands what a gathered writer collected to the device; true when it was
    // accepted whole (and when nothing was collected).
    bool flush();

private:
    // enough for the header and fixed fields of any packet
    static constexpr int GatheredCapacity = 64;

    bool writeRaw(const char *data, qint64 size);

    Mode m_mode;
    int m_gatheredSize = 0;
    char m_gathered[GatheredCapacity];
};
