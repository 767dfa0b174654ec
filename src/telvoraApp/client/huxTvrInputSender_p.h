#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It may change without notice.
//

#include "huxTvrInputSender.h"

#include <QString>
#include <QUuid>

class IPacket;
class QTcpSocket;
class QTimer;

class huxTvrInputSenderPrivate
{
    Q_DECLARE_PUBLIC(huxTvrInputSender)
public:
    explicit huxTvrInputSenderPrivate(huxTvrInputSender *q);

    void writePacket(const IPacket &packet);

    huxTvrInputSender *q_ptr;
    QTcpSocket *socket = nullptr;
    QString host;
    int port = -1;
    bool isConnected = false;
    float decoderFrameTime = 0.f;
    QUuid clientUid;
    QTimer *readTimer = nullptr;
    int streamVersion = IPacket::latestStreamVersion();
};
