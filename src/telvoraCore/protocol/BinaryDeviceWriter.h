#pragma once

#include "BinaryIoBase.h"
#include "telvoraCore_export.h"

#include <QByteArray>
#include <QtEndian>

#include <type_traits>

// Writes fixed-width little-endian values to a QIODevice. Every write is one
// QIODevice::write(); it never waits nor retries and succeeds only when the
// device accepted all of the value's bytes.
class TELVORACORE_EXPORT BinaryDeviceWriter : public BinaryIoBase
{
public:
    BinaryDeviceWriter(QIODevice *device, int streamVersion);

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

private:
    bool writeRaw(const char *data, qint64 size);
};
