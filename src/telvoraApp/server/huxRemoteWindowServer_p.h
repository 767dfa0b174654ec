#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change from version to
// version without notice, or even be removed.
//

#include "huxRemoteWindowServer.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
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

    huxRemoteWindowServer *q_ptr;

    QTimer *waitForClientTimer = nullptr;
    QTimer *inactivityTimer = nullptr;
    QTimer noInteractionTimer;
    int sessionTimeoutMs = 0;

    // What the host configured; read by the connection threads.
    mutable QMutex configMutex;
    QWidget *servedWindow = nullptr;
    huxSharedGlTexture *sharedTex = nullptr;
    QSharedPointer<QOffscreenSurface> surface;
    QString videoEncoderType;
    QSize maxClientSize;

    // Touched in the GUI thread only.
    QList<IncomingConnectionHandler *> handlers;

    // Guards clients and knownClients. Held only while they are read or
    // changed, never while a signal is emitted.
    QMutex clientsMutex;
    // Client objects by client UUID, from the pairing of a client's first
    // connection until the first of its connections closes.
    QHash<QUuid, QPointer<huxRemoteWindowServerClient>> clients;
    // Every client object made, in or out of the table; a client deletes
    // itself once its last connection has ended, the destructor deletes the rest.
    QList<QPointer<huxRemoteWindowServerClient>> knownClients;
};
