#pragma once

#include "telvoraCore_export.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QtGlobal>

class BinaryDeviceReader;
class BinaryDeviceWriter;
class QIODevice;

// One packet of the Telvora stream protocol.
//
// On the wire every packet is a 13-byte little-endian header (type as an
// unsigned byte, the total size including the header as a signed 32-bit integer,
// the timestamp as a signed 64-bit integer) followed by the packed body of its
// type. Subclasses write and read the body only; createPacket() and
// writePacket() handle the header.
class TELVORACORE_EXPORT IPacket
{
public:
    enum e_PacketType : quint8 {
        KeyboardPacketType = 1,
        MousePacketType = 2,
        FramePacketType = 3,
        TouchPacketType = 4,
        WheelPacketType = 5,
        QuitPacketType = 6,
        PingPacketType = 7,
        WindowPacketType = 8,
        HeaderPacketType = 9,
        GesturePacketType = 10,
        CursorPacketType = 11,
        StudyPacketType = 12,
        // from the admission version on: the server tells the master who joins and leaves
        ViewerPacketType = 13,
    };

    // The two connections of a client, named in the header packet that opens each.
    enum e_StreamType : quint8 {
        InputStreamType = 1,
        VideoStreamType = 2,
    };

    // Stream versions still read. They differ in the header packet body: the
    // legacy version lacks its trailing stream-version field, and only from
    // the admission version on does it end with the client's admission
    // secret. A session server that admits only the clients its broker sent
    // takes headers of the admission version alone. From the admission
    // version on a server also tells the master of joining and leaving
    // viewers (ViewerPacket), which older readers do not know; from the
    // viewer-name version on that packet names the viewer's user.
    static constexpr int LegacyStreamVersion = 123;
    static constexpr int VersionedHeaderStreamVersion = 124;
    static constexpr int AdmissionStreamVersion = 125;
    static constexpr int ViewerNameStreamVersion = 126;
    static constexpr int NewestStreamVersion = ViewerNameStreamVersion;
    // Passed to createPacket() or writePacket(), stands for NewestStreamVersion.
    static constexpr int UseNewestStreamVersion = -1;

    static constexpr int HeaderSizeInBytes = 13;
    // Largest total size a receiver accepts; anything beyond counts as corruption.
    static constexpr int MaxPacketSizeInBytes = 10000000;

    IPacket(e_PacketType type, qint64 timestamp);
    IPacket(const IPacket &other) = default;
    IPacket &operator=(const IPacket &other) = default;
    virtual ~IPacket();

    qint64 timestamp() const { return m_timestamp; }
    void setTimestamp(qint64 timestamp) { m_timestamp = timestamp; }
    int type() const { return m_type; }

    static int latestStreamVersion() { return NewestStreamVersion; }

    // Parses at most one packet from the bytes the device has already buffered;
    // never waits. Returns a new packet owned by the caller, or null when no
    // complete packet is buffered or the bytes could not be parsed. Corrupt
    // headers make it drop everything buffered, so that the stream can
    // resynchronise on whatever arrives next.
    static IPacket *createPacket(QIODevice *device, int streamVersion);

    // The total size the next buffered packet's header announces, unchecked;
    // 0 while fewer than HeaderSizeInBytes bytes are buffered. Consumes nothing.
    static qint32 announcedPacketSize(QIODevice *device);

    // createPacket() for readers that take one packet per pass of their event
    // loop. *readAgain tells whether the next pass should follow at once
    // (a packet was taken, or bytes were discarded and more may be buffered
    // behind them) rather than wait for more bytes to arrive.
    static IPacket *takePacket(QIODevice *device, int streamVersion, bool *readAgain);

    // Writes header and body; true when every piece was accepted whole. A packet
    // that no receiver could accept is refused before anything is written.
    bool writePacket(QIODevice *device, int streamVersion) const;

    // Total size, header included, when written at streamVersion; -1 when the
    // packet cannot be represented on the wire.
    virtual int packetSizeInBytes(int streamVersion) const = 0;

protected:
    // The version a stream version argument stands for: -1 is the newest.
    static int resolvedStreamVersion(int streamVersion);

    virtual bool write(BinaryDeviceWriter &writer) const = 0;
    virtual bool read(BinaryDeviceReader &reader) = 0;

    // Reads a body's length-prefixed byte block whose length was already read;
    // refuses (before allocating) a negative length or one beyond the budget.
    static bool readBytesWithinBudget(BinaryDeviceReader &reader, qint32 length, QByteArray *bytes);

private:
    qint64 m_timestamp;
    e_PacketType m_type;
};

typedef QSharedPointer<IPacket> IPacketSharedPointer;
Q_DECLARE_METATYPE(IPacketSharedPointer)
