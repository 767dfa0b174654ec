#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxAdmissionList_p.h"
#include "huxPeerWarningSummary.h"
#include "huxRemoteWindowServer.h"
#include "huxTlsIdentity.h"
#include "huxViewerLimits_p.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTimer>

class IncomingConnectionHandler;
class huxRemoteWindowServerClient;

class huxRemoteWindowServerPrivate
{
    Q_DECLARE_PUBLIC(huxRemoteWindowServer)
public:
    explicit huxRemoteWindowServerPrivate(huxRemoteWindowServer *q);

    // A copy of the table's live client objects, taken under clientsMutex.
    QList<huxRemoteWindowServerClient *> liveClients();
    bool isClosingNewConnections();

    // Tells the master, when there is one, that a viewer joined or left
    // (ViewerPacket::ViewerChange), with the clients in the session now and
    // the viewer's user (empty without a login). GUI thread.
    void tellMasterOfViewers(int change, const QString &userName);

    // Connections that may wait for their header at once. Each holds a thread
    // and descriptors: so that idle peers can never exhaust the process's
    // descriptors and end the running session, a further one takes the place
    // of the one that has waited longest. A real client sends its header at
    // once, so it is never that one.
    static constexpr int MaxConnectionsAwaitingHeader = 32;
    // Makes room for a newly accepted connection: when the bound is reached,
    // gives up the connection that has waited longest for its header. Logs one
    // warning per run of such closings. GUI thread.
    void makeRoomForConnection();

    huxRemoteWindowServer *q_ptr;

    // set before listening, read by the connection threads
    huxTlsIdentity tlsIdentity;
    QTimer *waitForClientTimer = nullptr;
    QTimer *inactivityTimer = nullptr;
    QTimer noInteractionTimer;
    int sessionTimeoutMs = 0;
    // Set once the first client has both connections: from then on the
    // session ends on inactivity even when nobody ever gives input.
    bool inactivityArmed = false;

    // What the host configured; read by the connection threads.
    mutable QMutex configMutex;
    QWidget *servedWindow = nullptr;
    huxSharedGlTexture *sharedTex = nullptr;
    QSharedPointer<QOffscreenSurface> surface;
    QString videoEncoderType;
    QSize maxClientSize;

    // Touched in the GUI thread only. The connection threads that have not
    // finished, in the order their connections were accepted.
    QList<IncomingConnectionHandler *> handlers;
    int closedForRoom = 0; // since a connection last found room without that

    // The secrets of the clients the broker sent; has a lock of its own.
    huxAdmissionList admissions;

    // Refused connections, as the connection threads warn of them: a peer's
    // first few in full, then one line a minute; of all peers together at
    // most LoggedRefusalsInTotal lines a minute, then one line for the rest.
    // Has a lock of its own.
    static constexpr int LoggedRefusalsPerPeer = 5;
    static constexpr int LoggedRefusalsInTotal = 30;
    static constexpr int RefusalSummaryIntervalMs = 60000;
    huxPeerWarningSummary peerWarnings;

    // Read when the server is made, before any connection thread runs; not
    // changed afterwards, so the connection threads read them without a lock.
    huxViewerLimits viewerLimits;
    // GUI thread only: the clients other than the master that the master
    // was told of as joined and not yet as gone.
    QSet<QUuid> announcedViewers;

    // Guards clients, knownClients and closingNewConnections. Held only while they are read or
    // changed, never while a signal is emitted.
    QMutex clientsMutex;
    // Client objects by client UUID, from the pairing of a client's first
    // connection until the first of its connections closes.
    QHash<QUuid, QPointer<huxRemoteWindowServerClient>> clients;
    // Every client object made, in or out of the table; a client deletes
    // itself once its last connection has ended, the destructor deletes the rest.
    QList<QPointer<huxRemoteWindowServerClient>> knownClients;
    // The host is ending the session: no connection is paired any more.
    bool closingNewConnections = false;
};
