#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBrokerDatabaseLock.h"
#include "huxFailedJoinLimiter.h"
#include "huxSessionStartThrottle.h"
#include "huxTelvoraBroker.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSharedPointer>

#include <functional>

class huxBrokerClientConnection;
class huxBrokerDatabase;
class huxBrokerTcpServer;
class huxProcessStarter;
class huxProcessStarter;

// Where a session server listens. The broker leaves the host empty; each
// client is sent the host its localhost rules give.
struct SessionLocation
{
    QString host;
    int port = 0;

    bool operator==(const SessionLocation &other) const
    {
        return host == other.host && port == other.port;
    }
};

class huxTelvoraBrokerPrivate
{
    Q_DECLARE_PUBLIC(huxTelvoraBroker)
public:
    struct SessionProcess
    {
        QUuid sessionUuid;
        // deleted later: the starter may be released inside its own signal
        QSharedPointer<huxProcessStarter> starter;
        int port = 0;
        bool stoppedByBroker = false; // its end is no news
    };

    struct LocalhostRule
    {
        QPair<QHostAddress, int> subnet;
        QString hostName;
    };

    explicit huxTelvoraBrokerPrivate(huxTelvoraBroker *q);
    ~huxTelvoraBrokerPrivate();

    QList<SessionLocation> allPossibleSessionLocations() const;
    // Warns at start of session slot settings and session server programs
    // that cannot work, naming the setting; tells the slots otherwise.
    void reportSessionServerSettings() const;
    // Warns once when the session servers would find no display.
    void reportSessionServerDisplay() const;
    // One line in the log on how a session's server ended.
    void reportSessionEnd(const SessionProcess &process, int exitCode) const;
    // port 0 when every slot is taken
    SessionLocation firstFreeSessionLocation() const;
    QString newShortSessionId(const QUuid &sessionUuid) const;
    QString determineServerAddress(const QHostAddress &peer) const;
    // The path of the session server program a client asked for, or an
    // empty text when that program may not be started.
    QString sessionServerProgramPath(const QString &clientIdentifier) const;
    int chooseConnectionId();
    // Stops a session's program whose session could not be recorded.
    void abandonSession(const QUuid &sessionUuid);
    /*!
     * Gives startThrottle the verdict on the start of program, once: ready,
     * or failed (ended or timed out before it was ready). A client that
     * leaves first says nothing about the program. The function returned
     * gives the verdict of a start that failed before the program ran.
     */
    std::function<void(const QString &reason)>
    judgeServerStart(huxProcessStarter *starter, huxBrokerClientConnection *connection,
                     const QString &program);
    // Stops the program of a session whose client left or gave up before
    // the program was ready, and deletes its row: its slot is free again.
    void endUnreadySession(const QUuid &sessionUuid);

    huxTelvoraBroker *q_ptr;
    QScopedPointer<huxBrokerDatabase> database;
    huxBrokerDatabaseLock databaseLock;
    huxBrokerTcpServer *tcpServer = nullptr;
    int clientPort;
    QHash<int, QSharedPointer<huxBrokerClientConnection>> connections;
    QHash<QUuid, SessionProcess> sessionProcesses;
    QString localhostName;
    int nextConnectionId = 0;
    const int maxConnections = 30;
    bool serverDebug = false;
    QString videoEncoder;
    QList<LocalhostRule> localhostRules;
    huxFailedJoinLimiter failedJoins;
    huxSessionStartThrottle startThrottle;
};
