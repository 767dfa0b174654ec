#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxServerStream.h"
#include "huxVideoReceiverWorker.h"

#include "IPacket.h"

#include <QSharedPointer>
#include <QString>
#include <QUuid>

#include <array>

class FramePacket;
class QTimer;

class huxVideoReceiverWorkerPrivate
{
    Q_DECLARE_PUBLIC(huxVideoReceiverWorker)
public:
    struct BacklogSample
    {
        qint64 time = 0; // milliseconds since the epoch
        int queued = 0; // packets in the frame queue when a frame arrived
    };

    explicit huxVideoReceiverWorkerPrivate(huxVideoReceiverWorker *q);

    void queueFrame(const QSharedPointer<FramePacket> &packet);
    float averageBacklog(qint64 now) const;
    float takeBandwidth(qint64 now);

    huxVideoReceiverWorker *q_ptr;
    huxServerStream stream;
    QString host;
    int port = -1;
    huxSharedFramePacket *sharedFramePacket = nullptr;
    std::array<BacklogSample, huxVideoReceiverWorker::BacklogSampleCount> backlogSamples {};
    int backlogIndex = 0;
    qint64 lastBandwidthTime = 0;
    qint64 receivedBytes = 0;
    qint64 totalReceivedBytes = 0; // over the whole connection
    QUuid clientUid;
    int maxFrameRate = 30;
    bool isFixedFrameRate = false;
    int initialBandwidth = 6000;
    bool isFixedBandwidth = false;
    int silenceLimitMs = huxVideoReceiverWorker::SilenceLimitMs;
    QTimer *silenceTimer = nullptr; // runs while the connection is open, restarted by each packet
};
