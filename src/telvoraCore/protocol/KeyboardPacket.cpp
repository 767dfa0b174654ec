#include "KeyboardPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

#include <QKeyEvent>
#include <QVector>

namespace {
constexpr int KeyboardPacketSize = 25;
}

KeyboardPacket::KeyboardPacket()
    : InputPacket(KeyboardPacketType, qint64(0))
{ }

KeyboardPacket::KeyboardPacket(QKeyEvent *event)
    : InputPacket(KeyboardPacketType, event)
    , m_isDown(event->type() == QEvent::KeyPress)
    , m_keycode(quint32(event->key()))
{
    const QVector<uint> text = event->text().toUcs4();
    m_utfCharCode = text.isEmpty() ? 0 : text.first();
}

int KeyboardPacket::packetSizeInBytes(int) const
{
    return KeyboardPacketSize;
}

bool KeyboardPacket::write(BinaryDeviceWriter &writer) const
{
    return InputPacket::write(writer) && writer.writeBool(m_isDown)
        && writer.writeUInt16(m_utfCharCodePresent) && writer.writeUInt(m_keycode)
        && writer.writeUInt(m_utfCharCode);
}

bool KeyboardPacket::read(BinaryDeviceReader &reader)
{
    return InputPacket::read(reader) && reader.readInto(m_isDown)
        && reader.readInto(m_utfCharCodePresent) && reader.readInto(m_keycode)
        && reader.readInto(m_utfCharCode);
}
