#include "huxTcpFrameCodec_p.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QtEndian>

QByteArray huxTcpFrameCodec::encode(quint16 ipcVersion, const huxTcpCommand &command)
{
    const QByteArray json = QJsonDocument(command.fields()).toJson(QJsonDocument::Compact);
    QByteArray frame(lengthFieldSize + headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(headerSize + json.size()), frame.data());
    qToBigEndian<quint16>(ipcVersion, frame.data() + lengthFieldSize);
    qToBigEndian<quint16>(quint16(command.commandType()), frame.data() + lengthFieldSize + 2);
    frame.append(json);
    return frame;
}

huxTcpFrameCodec::DecodeResult huxTcpFrameCodec::decode(QIODevice *device,
                                                        quint16 expectedIpcVersion,
                                                        huxTcpCommand *command, QString *error)
{
    if (device->bytesAvailable() < lengthFieldSize)
        return NeedMoreData;

    const QByteArray lengthField = device->peek(lengthFieldSize);
    const quint32 length = qFromBigEndian<quint32>(lengthField.constData());
    if (length > maximumFrameLength) {
        *error = QStringLiteral("frame of %1 bytes exceeds the limit of %2 bytes")
                     .arg(length)
                     .arg(maximumFrameLength);
        return BadFrame;
    }
    if (length < quint32(headerSize)) {
        *error = QStringLiteral("frame of %1 bytes is shorter than its header").arg(length);
        return BadFrame;
    }
    if (device->bytesAvailable() < qint64(lengthFieldSize) + length)
        return NeedMoreData;

    device->skip(lengthFieldSize);
    const QByteArray frame = device->read(length);
    const quint16 ipcVersion = qFromBigEndian<quint16>(frame.constData());
    const quint16 commandType = qFromBigEndian<quint16>(frame.constData() + 2);
    if (ipcVersion != expectedIpcVersion) {
        *error = QStringLiteral("frame of IPC version %1, expected %2")
                     .arg(ipcVersion)
                     .arg(expectedIpcVersion);
        return BadFrame;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(frame.mid(headerSize), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("command %1 is not JSON: %2")
                     .arg(commandType)
                     .arg(parseError.errorString());
        return BadFrame;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("command %1 is not a JSON object").arg(commandType);
        return BadFrame;
    }
    *command = huxTcpCommand(commandType, document.object());
    return FrameDecoded;
}
