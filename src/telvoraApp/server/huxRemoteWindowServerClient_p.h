#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxRemoteWindowServerClient.h"

#include <QHash>
#include <QMutex>

#include <limits>

class QTimer;

class huxRemoteWindowServerClientPrivate
{
    Q_DECLARE_PUBLIC(huxRemoteWindowServerClient)
public:
    huxRemoteWindowServerClientPrivate(huxRemoteWindowServerClient *q,
                                       huxRemoteWindowServer *server, const QUuid &uid);

    // The frame rate the ping rule asks for at the rate fps, bounded to
    // 5..maxFrameRate (5 wins over a smaller maximum).
    int frameRateAfterPing(int fps, float frameCount, float decodeTime) const;
    // A size the master may resize the served window to.
    QSize boundedWindowSize(const QSize &size) const;

    huxRemoteWindowServerClient *q_ptr;
    huxRemoteWindowServer *const server;
    const QUuid clientUid;

    // Guards every field below.
    mutable QMutex mutex;
    int frameRate = 30;
    int maxFrameRate = 30;
    int bandwidth = 6000;
    int maxBandwidth = 6000;
    bool isFixedFrameRate = false;
    bool isFixedBandwidth = false;
    bool savedIsFixedBandwidth = false;
    int pingCount = 0;
    float utilizationAverage = 0;
    bool isMasterClient = false;
    int clientStreamVersion;
    QString userName;
    // The bandwidth rules raise the bandwidth no further (a joined viewer's limit).
    int bandwidthCeiling = std::numeric_limits<int>::max();
    // Open connections by stream type; the value tells whether the server has
    // been told of the connection's end.
    QHash<int, bool> openStreams;
    // A client's two connections arrive independently: a quit asked for
    // before the input connection was wired waits here for its worker.
    bool inputWired = false;
    int pendingQuitReason = 0;
    // The newest viewer change asked for before then, with its count; 0: none.
    int pendingViewerChange = 0;
    int pendingViewerCount = 0;
    QString pendingViewerName;

    QTimer *bandwidthTimer = nullptr;
};
