#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcore API. It may change without notice.
//

#include "huxTcpCommand.h"

#include <QByteArray>
#include <QString>

class QIODevice;

/*!
 * The wire format of the command transport. A frame is
 *
 *   quint32 length      big-endian; the number of bytes that follow, at most
 *                       maximumFrameLength
 *   quint16 ipcVersion  big-endian
 *   quint16 commandType big-endian
 *   the command's fields as one UTF-8 JSON object
 */
class huxTcpFrameCodec
{
public:
    static constexpr quint32 maximumFrameLength = 1024 * 1024;
    static constexpr int lengthFieldSize = 4;
    static constexpr int headerSize = 4; // IPC version and command type

    static QByteArray encode(quint16 ipcVersion, const huxTcpCommand &command);

    enum DecodeResult { NeedMoreData, FrameDecoded, BadFrame };

    // Takes one frame from the device when it holds a whole one. Leaves the
    // device alone while a frame is incomplete. BadFrame sets *error; the
    // stream cannot be resynchronised after it.
    static DecodeResult decode(QIODevice *device, quint16 expectedIpcVersion,
                               huxTcpCommand *command, QString *error);
};
