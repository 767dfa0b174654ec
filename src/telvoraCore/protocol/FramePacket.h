#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

#include <QByteArray>
#include <QSize>

// One encoded video frame, sent by the server on the video connection.
class TELVORACORE_EXPORT FramePacket : public IPacket
{
public:
    // Held in the upper four bits of the flags byte.
    enum eEncoding : quint8 {
        DefaultEncoding = 0, // the stream of the server's encoder plug-in
        JpegEncoding = 2, // a self-contained JPEG image
    };

    FramePacket();

    const QByteArray &data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }
    eEncoding encoding() const { return eEncoding(m_flags >> EncodingShift); }
    void setEncoding(eEncoding encoding);
    // Dimensions are stored as unsigned 16 bits, that is, modulo 65536.
    QSize frameSize() const { return QSize(m_frameWidth, m_frameHeight); }
    void setFrameSize(const QSize &size);
    QSize windowSize() const { return QSize(m_windowWidth, m_windowHeight); }
    void setWindowSize(const QSize &size);
    unsigned int id() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    bool isIntraCoded() const { return m_isIntraCoded; }
    void setIsIntraCoded(bool isIntraCoded) { m_isIntraCoded = isIntraCoded; }
    bool isStartFrame() const { return m_flags & StartFrameFlag; }
    void setIsStartFrame(bool isStartFrame);

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    static constexpr quint8 StartFrameFlag = 0x01;
    static constexpr int EncodingShift = 4;

    bool m_isIntraCoded = false;
    quint8 m_flags = 0;
    quint16 m_frameWidth = 0;
    quint16 m_frameHeight = 0;
    quint16 m_windowWidth = 0;
    quint16 m_windowHeight = 0;
    quint32 m_id = 0;
    QByteArray m_data;
};
