#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBrokerConnectionPlaces.h"
#include "huxBrokerDatabase.h"
#include "huxBrokerLogin.h"
#include "huxBrokerMetrics.h"
#include "huxBrokerSessionTable.h"
#include "huxBrokerTransport.h"
#include "huxFailureLimiter.h"
#include "huxLocalSessionRecord.h"
#include "huxLoginCheck.h"
#include "huxPeerWarningSummary.h"
#include "huxSessionPortWatch.h"
#include "huxSessionStartThrottle.h"
#include "huxTelvoraBroker.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>

#include <functional>
#include <memory>

class huxBrokerClientConnection;
class huxBrokerTcpServer;
class huxLoginCheckRunner;
struct huxSessionDirectorySettings;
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
        huxBrokerDatabase::Session row; // as recorded, to put back into a directory that lost it
        QString clientSource; // the address it was started for (huxPeerSource)
        int lastAdmitId = 0; // of the admit messages written to its server
    };

    struct LocalhostRule
    {
        QPair<QHostAddress, int> subnet;
        QString hostName;
    };

    explicit huxTelvoraBrokerPrivate(huxTelvoraBroker *q);
    ~huxTelvoraBrokerPrivate();

    QList<SessionLocation> allPossibleSessionLocations() const;
    // The sessions whose servers run: those this broker started and those an
    // earlier broker left running.
    QSet<QUuid> runningSessions() const;
    // Warns at start of session slot settings and session server programs
    // that cannot work, naming the setting; tells the slots otherwise.
    void reportSessionServerSettings() const;
    // Warns once when the session servers would find no display.
    void reportSessionServerDisplay() const;
    // One line in the log on how a session's server ended.
    void reportSessionEnd(const SessionProcess &process, int exitCode) const;
    // Warns at start of client limit settings that are no number above 0.
    void reportClientLimitSettings() const;
    // Why no session server is started for a new session's size and options
    // (in words for the client); empty when they are within bounds.
    QString requestRefusal(const QSize &clientSize, const QMap<QString, QVariant> &options) const;
    // Why the source (huxPeerSource) may start no further session: it has
    // its most sessions running. Empty when it may.
    QString sessionsPerSourceRefusal(const QString &source) const;
    // connections held from the source (huxPeerSource)
    int connectionsFrom(const QString &source) const;
    // Whether the source holds as many connections as one address may, so
    // that its next one is closed at once; warns once when it reaches that.
    bool refusesConnectionFrom(const QString &source);
    // A client has its answer: its served place goes to a handshake that
    // waits; beyond the answered connections' places, the one answered
    // longest ago is closed.
    void releaseServedPlace(int id);
    // The source's next connection beyond its limit is warned of again once
    // it holds none.
    void forgetConnectionLimitWarning(const QString &source);
    // Port 0 when every slot is taken. The slots this host's servers hold
    // are known here: those of this broker's sessions and of the servers an
    // earlier broker left running, and any port another program holds.
    SessionLocation firstFreeSessionLocation() const;
    /*!
     * At start: deletes the rows of sessions whose server is gone and keeps
     * those whose server still holds its port, watching them until it ends.
     * With a shared directory, the servers of the broker's own record count
     * as well, their rows put back when another broker removed them.
     */
    void reconcileStoredSessions();
    // Writes every session server this broker knows of into its own record
    // (shared directory only); warns when it cannot.
    void saveLocalRecord();
    /*!
     * Records a new session, then starts its server for the connection's
     * client, whose reply goes once the server is ready. Nothing is started
     * for a session that cannot be recorded: it could neither be joined nor
     * keep its slot. The slot is held meanwhile.
     */
    void startRecordedSession(huxBrokerClientConnection *connection,
                              const huxBrokerDatabase::Session &session,
                              const QString &programPath, const QMap<QString, QVariant> &options,
                              int streamVersion, const QString &clientSource);
    // A session directory that does not answer: the client is refused with a
    // text that says so (true). False when the directory is there.
    bool refusedForUnreachableDirectory(huxBrokerClientConnection *connection);
    // A request that needed the session table got no answer: never "not
    // found", but the text of a directory that does not answer.
    void refuseForUnansweredTable(huxBrokerClientConnection *connection);
    // After the directory came back: this broker's rows match its running sessions again.
    void reconcileWithDirectory();
    QString determineServerAddress(const QHostAddress &peer) const;
    // The path of the session server program a client at peer asked for, or
    // an empty text when that program may not be started.
    QString sessionServerProgramPath(const QString &clientIdentifier, const QHostAddress &peer);
    int chooseConnectionId();
    // Serves the handshakes that waited for a place, then takes accepted
    // clients while fewer than maxConnections are past their handshake; the
    // others wait for a place (onClientDisconnected() calls it again).
    void takePendingConnections();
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
    /*!
     * Hands a fresh admission secret for the joining client to the session's
     * server over its channel; the client's reply, with that secret, goes out
     * once the server says it took it. Refuses the client when this broker
     * has no channel to the session's server (one an earlier broker started,
     * or another host's).
     */
    void admitJoiningClient(huxBrokerClientConnection *connection,
                            const huxBrokerDatabase::Session &session, const QString &host);
    /*!
     * Checks the login of the connection's handshake and calls accepted with
     * it once the broker let the user in (connection->userName() set then), in the
     * broker's thread; refuses the client otherwise, with the reply for why.
     * Nothing is called for a client that left meanwhile.
     */
    using LoginAccepted = std::function<void(huxBrokerClientConnection *connection)>;
    void checkLogin(huxBrokerClientConnection *connection, const LoginAccepted &accepted);
    // The verdict on a login whose check ended.
    void takeLoginVerdict(const QPointer<huxBrokerClientConnection> &client,
                          const huxLoginCheck::Verdict &verdict, const LoginAccepted &accepted);
    // A login refused: the failure counted where the user could have
    // guessed, the refusal logged and sent.
    void refuseLogin(huxBrokerClientConnection *connection,
                     huxBrokerClientConnection::eClientResponse code, bool counted,
                     const QString &detail = QString());
    // Sets the metrics' gauges to the sessions and connections as they are.
    void publishGauges();

    huxTelvoraBroker *q_ptr;
    // where other hosts reach this host's session servers (shared directory)
    QString serverAddress;
    huxBrokerSessionTable sessionTable;
    huxBrokerTcpServer *tcpServer = nullptr;
    int clientPort;
    QHash<int, QSharedPointer<huxBrokerClientConnection>> connections;
    QHash<QUuid, SessionProcess> sessionProcesses;
    // sessions whose rows are being written, before their servers start
    struct PendingStart
    {
        int port = 0;
        QString clientSource;
    };
    QHash<QUuid, PendingStart> pendingStarts;
    QString localhostName;
    int nextConnectionId = 0;
    // clients past their handshake held at once
    const int maxConnections = 30;
    // Connections waiting for their handshake have places of their own, so
    // that idle ones cannot hold the clients' places; a new one takes the
    // place of the one that has waited longest. 256 keep the descriptors of
    // every place and queue well within a process's usual 1024.
    const int maxConnectionsAwaitingHandshake = 256;
    huxBrokerConnectionPlaces places { maxConnections, maxConnectionsAwaitingHandshake };
    // clients wait in the server's queue for a place
    bool holdingBackClients = false;
    // sources whose connections beyond their limit were warned of
    QSet<QString> sourcesAtConnectionLimit;
    bool serverDebug = false;
    QString videoEncoder;
    // the setting listenAddress as the broker took it, handed to every session server
    QString listenAddress;
    // how the broker and its session servers speak to clients
    huxBrokerTransport transport;
    QList<LocalhostRule> localhostRules;
    huxFailureLimiter failedJoins;
    huxFailureLimiter failedLogins;
    // the setting login, as start() read it
    huxBrokerLogin::Mode loginMode = huxBrokerLogin::Mode::None;
    std::shared_ptr<const huxLoginCheck> loginCheck;
    // made by start() with the directory login
    QScopedPointer<huxLoginCheckRunner> loginRunner;
    // servers an earlier broker of this database left running, with their
    // rows and, where known, their process
    huxOrphanSessionWatch orphans;
    QHash<QUuid, huxLocalSessionRecord::Entry> orphanRows;
    // With a shared directory: this broker's own note of the session servers
    // it runs, for its next start, since the directory's rows of a broker
    // that is away go to the others' clean-up.
    std::unique_ptr<huxLocalSessionRecord> localRecord;
    huxSessionStartThrottle startThrottle;
    // what peers made the broker warn of, summarized per peer
    huxPeerWarningSummary peerWarnings;
    // Written in this thread and, the statements' times, in the database
    // worker's; read in the monitoring's. Shared: the worker's thread may
    // outlive the broker.
    const std::shared_ptr<huxBrokerMetrics> metrics = std::make_shared<huxBrokerMetrics>();
};
