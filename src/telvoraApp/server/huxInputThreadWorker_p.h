#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxInputThreadWorker.h"

#include "IPacket.h"

class QTimer;
class huxInputReplayer;

class huxInputThreadWorkerPrivate
{
    Q_DECLARE_PUBLIC(huxInputThreadWorker)
public:
    huxInputThreadWorkerPrivate(huxInputThreadWorker *q, QAbstractSocket *socket,
                                QWidget *servedWindow);

    // Hands an input packet to the replayer in the GUI thread. A mouse move is
    // dropped while two moves still wait there.
    void replay(const IPacketSharedPointer &packet);
    // Replays input packets and turns the others into signals.
    void dispatch(const IPacketSharedPointer &packet);

    huxInputThreadWorker *q_ptr;
    QAbstractSocket *const socket;
    QTimer *readTimer = nullptr;
    int streamVersion;
    // Lives in the served window's thread; null without a served window.
    huxInputReplayer *replayer = nullptr;
};
