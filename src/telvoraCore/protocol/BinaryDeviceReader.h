#pragma once

#include "BinaryIoBase.h"
#include "telvoraCore_export.h"

#include <QByteArray>
#include <QtEndian>

#include <type_traits>

// Reads fixed-width little-endian values from a QIODevice.
//
// The byte budget (remainingByteCount) keeps a packet body from reading past
// its own end: -1 is unlimited, 0 exhausted. A positive timeoutMs lets a read
// wait for the rest of a value that has only partly arrived; each single wait
// gets the whole timeout. A negative timeoutMs never waits.
class TELVORACORE_EXPORT BinaryDeviceReader : public BinaryIoBase
{
public:
    BinaryDeviceReader(QIODevice *device, int streamVersion, int timeoutMs);

    qint64 remainingByteCount() const { return m_remainingByteCount; }
    void setRemainingByteCount(qint64 count) { m_remainingByteCount = count; }

    // Reads exactly size bytes into data within the budget, waiting up to
    // timeoutMs for each further chunk.
    bool blockingRead(QIODevice *device, char *data, qint64 size, int timeoutMs);

    // Reads the little-endian image of a T. The value starts as zero; bytes that
    // could not be read stay zero. *ok tells whether all of them were read.
    template<typename T> T readValue(bool *ok)
    {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>,
                      "only fixed-width scalars have a wire image");
        static_assert(!std::is_same_v<T, bool>, "bool is read with readBool()");
        uchar bytes[sizeof(T)] = {};
        *ok =
            blockingRead(device(), reinterpret_cast<char *>(bytes), qint64(sizeof(T)), m_timeoutMs);
        return qFromLittleEndian<T>(bytes);
    }

    // Reads the wire image of field's type into field (enums by their
    // underlying type); for chaining the fields of a body.
    template<typename T> bool readInto(T &field)
    {
        bool ok = false;
        if constexpr (std::is_same_v<T, bool>)
            field = readBool(&ok);
        else if constexpr (std::is_enum_v<T>)
            field = T(readValue<std::underlying_type_t<T>>(&ok));
        else
            field = readValue<T>(&ok);
        return ok;
    }

    bool readBool(bool *ok) { return readValue<quint8>(ok) != 0; }
    qint8 readInt8(bool *ok) { return readValue<qint8>(ok); }
    quint8 readUInt8(bool *ok) { return readValue<quint8>(ok); }
    // The 16 bits come back unsigned; callers store them into their signed fields.
    quint16 readInt16(bool *ok) { return readValue<quint16>(ok); }
    quint16 readUInt16(bool *ok) { return readValue<quint16>(ok); }
    qint32 readInt(bool *ok) { return readValue<qint32>(ok); }
    quint32 readUInt(bool *ok) { return readValue<quint32>(ok); }
    qint64 readInt64(bool *ok) { return readValue<qint64>(ok); }
    float readFloat(bool *ok) { return readValue<float>(ok); }
    double readReal(bool *ok) { return readValue<double>(ok); }

    // count raw bytes, no length prefix. The caller makes sure count fits the budget.
    QByteArray readBytes(unsigned int count, bool *ok);

private:
    int m_timeoutMs;
    qint64 m_remainingByteCount = -1;
};
