#pragma once

#include "IPacket.h"

#include <QByteArray>
#include <QList>

// Helpers shared by the protocol tests: the golden byte vectors that
// tests/fixtures/make_packet_vectors.py computes from the wire layout, and the
// packets the C++ side builds for the same names.
namespace protocolTestSupport {

// The vector of that name; fails the running test when it is missing.
QByteArray goldenVector(const QByteArray &name);

// A packet built in C++ to match the golden vector of the same name, with the
// stream version the vector was computed for.
struct SamplePacket
{
    QByteArray name;
    int streamVersion;
    IPacketSharedPointer packet;
};
QList<SamplePacket> samplePackets();
SamplePacket samplePacket(const QByteArray &name);

// The bytes writePacket() gives at that version (empty when it fails).
QByteArray writtenBytes(const IPacket &packet, int streamVersion);

// Parses one packet from bytes at that version; consumed receives the number of
// bytes createPacket() took from the device.
IPacketSharedPointer parse(const QByteArray &bytes, int streamVersion, qint64 *consumed = nullptr);

} // namespace protocolTestSupport
