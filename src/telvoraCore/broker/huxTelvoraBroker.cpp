#include "huxTelvoraBroker.h"
#include "huxTelvoraBroker_p.h"

#include "IPacket.h"
#include "huxAdmissionSecret.h"
#include "huxBrokerClientConnection.h"
#include "huxBrokerDatabase.h"
#include "huxBrokerTcpServer.h"
#include "huxBrokerTransport.h"
#include "huxDisplayCheck.h"
#include "huxLeaseHolder.h"
#include "huxListenAddress.h"
#include "huxLogText.h"
#include "huxLoginCheckRunner.h"
#include "huxLoginSettingKeys.h"
#include "huxPeerSource.h"
#include "huxProcessStarter.h"
#include "huxSessionClientOptions.h"
#include "huxSessionDirectory.h"
#include "huxSessionDirectorySettingKeys.h"
#include "huxSessionDirectorySettings.h"
#include "huxSessionRequestCheck.h"
#include "huxSessionServerChannel.h"
#include "huxSessionServerCommandLine.h"
#include "huxSessionServerLog.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxShortSessionId.h"
#include "huxStorage.h"
#include "telvoraCoreLogging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int brokerPort = 2562;
constexpr int defaultFirstServerPort = 3456;
constexpr int highestPort = 65535;
constexpr int highestConnectionId = 65535;
constexpr int serverStartTimeoutMs = 30000;
// how long an X display on another host gets to answer at the broker's start
constexpr int displayCheckTimeoutMs = 2000;
// Failed joins by short id allowed within a window: the short id is the only
// key to a running session. Per address: a viewer who mistypes tries again
// a few times. Per id: a viewer retrying the same wrong id. In total, over
// all addresses: 20 a minute are 28,800 guesses a day, which with 10
// sessions running find one with a chance of 0.3 % a day, while viewers who
// mistype at a site rarely fail 20 times within one minute together.
constexpr huxFailureLimiter::Limits failedJoinLimits { 10, 5, 20, 60000 };
// Failed logins allowed within a window, per address and per user name: a
// user who mistypes a password tries again a few times. No total: one peer
// could otherwise lock every user out, and a directory's own lockout
// policy guards each account.
constexpr huxFailureLimiter::Limits failedLoginLimits { 10, 5, 0, 60000 };
// A login check answers within the directory's own bound (15 s); a client
// whose check has not ended a little after that is refused as unchecked.
// Checks run at most this many at once: each may hold a thread that long.
constexpr int loginCheckDeadlineMs = 20000;
constexpr int concurrentLoginChecks = 4;
// How often the ports of servers an earlier broker left running are checked:
// a session that ended frees its row within this time.
constexpr int orphanCheckIntervalMs = 5000;
// what a client is told while a shared session directory does not answer
const char directoryUnreachableText[] = "Session directory unreachable";
// Session servers that keep failing to start are not started again and again:
// after this many failures in a row new sessions are refused at once for a
// pause that doubles with every further failure.
constexpr int maxFailedStarts = 3;
constexpr int firstStartPauseMs = 10000;
constexpr int longestStartPauseMs = 300000;
// Of one peer's refusals and closed connections, the first few of each kind
// are logged, then one line a minute says how many more came. Of all peers'
// together at most 30 lines a minute, then one line sums the rest up: more
// than one peer's burst of malformed connections brings (four kinds, 5 lines
// and a summary each), so that only many peers together meet that bound.
constexpr int loggedPeerWarnings = 5;
constexpr int loggedPeerWarningsInTotal = 30;
constexpr int peerWarningIntervalMs = 60000;
// What a session server exits with, before it is ready, when it refuses the
// session's values (its size, ...): the request's fault, not the program's.
constexpr int valuesRefusedExitCode = 5;
// The session message goes into the fresh, empty pipe of the server's
// standard input at once; the server waits for it a few seconds only.
constexpr int sessionMessageWriteMs = 1000;

const QString sessionIdKey = QStringLiteral("sessionId");
const QString clientVersionKey = QStringLiteral("clientVersion");
const QString minServerVersionKey = QStringLiteral("minServerVersion");

// The stream version to speak with a client that speaks clientVersion at
// most and accepts minServerVersion at least; -1 with a refusal text when
// there is none. A session server admits only clients that present the
// secret the broker gave them, which takes the admission version: older
// clients (0, a client from before versions were negotiated, included)
// could reach no session. A broker that asks for a login needs the version
// whose clients can give one (oldest).
int negotiatedStreamVersion(int clientVersion, int minServerVersion, int oldest, QString *refusal)
{
    const int newest = IPacket::NewestStreamVersion;
    if (clientVersion < oldest) {
        *refusal = QStringLiteral("Client version (%1) is too old for server (%2).")
                       .arg(clientVersion)
                       .arg(newest);
        return -1;
    }
    if (clientVersion <= newest)
        return clientVersion;
    if (minServerVersion > newest) {
        *refusal = QStringLiteral(
                       "Client version (%1) is newer than the server (%2) and is not supported.")
                       .arg(clientVersion)
                       .arg(newest);
        return -1;
    }
    return newest;
}

// missing or non-numeric values count as 0
int intOption(const QMap<QString, QVariant> &options, const QString &key)
{
    bool ok = false;
    const int value = options.value(key).toInt(&ok);
    return ok ? value : 0;
}

// A limit from the settings; its default when the value is no number above 0.
int limitSetting(const huxSettings::Setting &setting)
{
    const int value = huxSettingsManager::instance()->valueAsInt(setting, true);
    return value > 0 ? value : setting.defaultValue().toInt();
}

void releaseLater(huxProcessStarter *starter)
{
    starter->deleteLater();
}

// Keeps the session server's output in a file of the log folder's "sessions"
// folder for the life of its starter; the logs of running sessions stay.
void keepServerOutput(huxProcessStarter *starter, const QString &program, const QUuid &sessionUuid,
                      const QSet<QUuid> &runningSessions)
{
    auto *serverLog = new huxSessionServerLog(
        QDir(huxStorage::logDirectory()).filePath(QStringLiteral("sessions")),
        huxSessionServerLog::fileName(program, sessionUuid), huxSessionServerLog::Limits(),
        runningSessions, starter);
    if (!serverLog->isOpen())
        return;
    QObject::connect(starter, &huxProcessStarter::notify, serverLog, &huxSessionServerLog::append);
    qCInfo(lcTelvoraCore).noquote()
        << "Session" << sessionUuid.toString() << "server output goes to"
        << huxLogText::quoted(serverLog->path());
}

} // namespace

huxTelvoraBrokerPrivate::huxTelvoraBrokerPrivate(huxTelvoraBroker *q)
    : q_ptr(q)
    , clientPort(brokerPort)
    , failedJoins(huxFailureLimiter::joins(), failedJoinLimits)
    , failedLogins(huxFailureLimiter::logins(), failedLoginLimits)
    , orphans(orphanCheckIntervalMs)
    , startThrottle(maxFailedStarts, firstStartPauseMs, longestStartPauseMs)
    , peerWarnings(lcTelvoraCore, loggedPeerWarnings, loggedPeerWarningsInTotal,
                   peerWarningIntervalMs)
{
    QObject::connect(&orphans, &huxOrphanSessionWatch::serverGone, q,
                     [this](const QUuid &sessionUuid, int port) {
                         qCInfo(lcTelvoraCore).noquote()
                             << QStringLiteral("Session %1 on port %2 ended (its server "
                                               "outlived an earlier broker)")
                                    .arg(sessionUuid.toString())
                                    .arg(port);
                         orphanRows.remove(sessionUuid);
                         sessionTable.remove(sessionUuid);
                         saveLocalRecord();
                     });
    QObject::connect(&sessionTable, &huxBrokerSessionTable::reconnected, q,
                     [this] { reconcileWithDirectory(); });
    QObject::connect(&sessionTable, &huxBrokerSessionTable::reachableChanged, q,
                     [this](bool reachable) { metrics->setDirectoryUp(reachable); });
    // called in the database worker's thread: the registry's values are atomic
    sessionTable.setStatementTimer(
        [metrics = metrics](double seconds) { metrics->observeDirectoryStatement(seconds); });
}

huxTelvoraBrokerPrivate::~huxTelvoraBrokerPrivate()
{
    // The programs must not outlive the broker, and their end must reach
    // nobody while the broker is half destroyed.
    for (const SessionProcess &process : qAsConst(sessionProcesses)) {
        process.starter->disconnect();
        process.starter->stop();
    }
    sessionTable.close();
}

QSet<QUuid> huxTelvoraBrokerPrivate::runningSessions() const
{
    QSet<QUuid> running(sessionProcesses.keyBegin(), sessionProcesses.keyEnd());
    for (const QUuid &orphan : orphans.sessions())
        running.insert(orphan);
    return running;
}

QList<SessionLocation> huxTelvoraBrokerPrivate::allPossibleSessionLocations() const
{
    const huxSettingsManager *settings = huxSettingsManager::instance();
    int firstPort = settings->valueAsInt(huxSettings::Telvora::firstTelvoraServerPort, true);
    if (firstPort < 1 || firstPort > highestPort - 1) {
        qCWarning(lcTelvoraCore) << "Using default port" << defaultFirstServerPort;
        firstPort = defaultFirstServerPort;
    }
    int count = settings->valueAsInt(huxSettings::Telvora::maxSessions, true);
    if (count <= 0) {
        qCWarning(lcTelvoraCore) << "Broker is disabled (maxClients =" << count << ")";
        return {};
    }
    if (count > highestPort - firstPort) {
        qCWarning(lcTelvoraCore) << "Count is too high" << count;
        count = highestPort - firstPort;
    }

    QList<SessionLocation> locations;
    locations.reserve(count);
    for (int i = 0; i < count; ++i)
        locations.append({ serverAddress, firstPort + i });
    return locations;
}

void huxTelvoraBrokerPrivate::reportSessionEnd(const SessionProcess &process, int exitCode) const
{
    const QString session = QStringLiteral("Session %1 on port %2")
                                .arg(process.sessionUuid.toString())
                                .arg(process.port);
    const QProcess *program = process.starter->processInstance();
    if (process.stoppedByBroker)
        qCInfo(lcTelvoraCore).noquote() << session << "ended: the broker stopped its server";
    else if (program->exitStatus() == QProcess::CrashExit)
        qCWarning(lcTelvoraCore).noquote() << session << "ended: its server crashed";
    else if (exitCode == 0)
        qCInfo(lcTelvoraCore).noquote() << session << "ended";
    else
        qCWarning(lcTelvoraCore).noquote()
            << session << "ended: its server exited with code" << exitCode;
}

void huxTelvoraBrokerPrivate::reportSessionServerSettings() const
{
    using namespace huxSettings;
    const huxSettingsManager *settings = huxSettingsManager::instance();
    // as written, for the messages
    const auto text = [settings](const Setting &setting) {
        return settings->valueAsString(setting, true);
    };
    int firstPort = settings->valueAsInt(Telvora::firstTelvoraServerPort, true);
    if (firstPort < 1 || firstPort > highestPort - 1) {
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Setting %1 is \"%2\", which is no port from 1 to %3: session "
                              "servers get the ports from %4 on")
                   .arg(Telvora::firstTelvoraServerPort.path(),
                        text(Telvora::firstTelvoraServerPort))
                   .arg(highestPort - 1)
                   .arg(defaultFirstServerPort);
        firstPort = defaultFirstServerPort;
    }
    const int count = settings->valueAsInt(Telvora::maxSessions, true);
    if (count <= 0) {
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Setting %1 is \"%2\": the broker starts no session server and "
                              "refuses every new session for want of a free slot")
                   .arg(Telvora::maxSessions.path(), text(Telvora::maxSessions));
    } else if (count > highestPort - firstPort) {
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Setting %1 is %2, more sessions than there are ports from %3 "
                              "on: at most %4 sessions run at once")
                   .arg(Telvora::maxSessions.path())
                   .arg(count)
                   .arg(firstPort)
                   .arg(highestPort - firstPort);
    } else {
        qCInfo(lcTelvoraCore).noquote() << QStringLiteral("Session slots: %1 on the ports %2 to %3")
                                               .arg(count)
                                               .arg(firstPort)
                                               .arg(firstPort + count - 1);
    }

    QString folder = settings->valueAsString(Telvora::sessionServerDirectory, true);
    if (folder.isEmpty())
        folder = huxStorage::appDirPath();
    const QStringList programs =
        settings->value(Telvora::sessionServerPrograms, true).toStringList();
    int executables = 0;
    for (const QString &program : programs) {
        const QFileInfo file(QDir(folder).filePath(program));
        if (file.isFile() && file.isExecutable()) {
            ++executables;
            continue;
        }
        // a listed program may be left out on purpose (no tablet sessions here)
        qCDebug(lcTelvoraCore).noquote()
            << QStringLiteral("Session server program %1 is not an executable file (setting "
                              "%2 is \"%3\"): clients asking for it are refused")
                   .arg(file.filePath(), Telvora::sessionServerDirectory.path(),
                        text(Telvora::sessionServerDirectory));
    }
    // none at all is no choice but a wrong folder or list
    if (!programs.isEmpty() && executables == 0)
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("None of the session server programs %1 is an executable file in "
                              "%2 (setting %3 is \"%4\"): every new session is refused")
                   .arg(programs.join(QStringLiteral(", ")), folder,
                        Telvora::sessionServerDirectory.path(),
                        text(Telvora::sessionServerDirectory));
}

void huxTelvoraBrokerPrivate::reportSessionServerDisplay() const
{
    // the session servers inherit the broker's environment
    const QString reason = huxDisplayCheck::unreachableReason(
        QProcessEnvironment::systemEnvironment(), displayCheckTimeoutMs);
    if (reason.isEmpty())
        return;
    qCWarning(lcTelvoraCore).noquote()
        << QStringLiteral("Session servers need a display, and none is reachable: %1. Every "
                          "session server will end at its start. Start the broker where a "
                          "display is reachable: in a desktop session, or with DISPLAY naming a "
                          "running X server (Xvfb, for example).")
               .arg(reason);
}

void huxTelvoraBrokerPrivate::reportClientLimitSettings() const
{
    using namespace huxSettings;
    const huxSettingsManager *settings = huxSettingsManager::instance();
    for (const Setting *setting : { &Telvora::maxSessionPixels, &Telvora::maxSessionsPerAddress,
                                    &Telvora::maxConnectionsPerAddress }) {
        if (settings->valueAsInt(*setting, true) > 0)
            continue;
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Setting %1 is \"%2\", which is no number above 0: %3 is used")
                   .arg(setting->path(), settings->value(*setting, true).toString())
                   .arg(setting->defaultValue().toInt());
    }
    qCInfo(lcTelvoraCore).noquote()
        << QStringLiteral("Client limits: sessions of at most %1 pixels; per address %2 running "
                          "sessions and %3 connections at once")
               .arg(limitSetting(Telvora::maxSessionPixels))
               .arg(limitSetting(Telvora::maxSessionsPerAddress))
               .arg(limitSetting(Telvora::maxConnectionsPerAddress));
}

QString huxTelvoraBrokerPrivate::requestRefusal(const QSize &clientSize,
                                                const QMap<QString, QVariant> &options) const
{
    const huxSessionRequestCheck check(limitSetting(huxSettings::Telvora::maxSessionPixels));
    return check.refusal(clientSize, options);
}

QString huxTelvoraBrokerPrivate::sessionsPerSourceRefusal(const QString &source) const
{
    const int allowed = limitSetting(huxSettings::Telvora::maxSessionsPerAddress);
    const int running = int(std::count_if(
        sessionProcesses.cbegin(), sessionProcesses.cend(),
        [&source](const SessionProcess &process) { return process.clientSource == source; }))
        + int(std::count_if(
            pendingStarts.cbegin(), pendingStarts.cend(),
            [&source](const PendingStart &pending) { return pending.clientSource == source; }));
    if (running < allowed)
        return QString();
    return QStringLiteral("Your address %1 has %2 sessions running, as many as this broker "
                          "starts for one address: end one of them to start another")
        .arg(source)
        .arg(running);
}

int huxTelvoraBrokerPrivate::connectionsFrom(const QString &source) const
{
    return int(std::count_if(connections.cbegin(), connections.cend(),
                             [&source](const QSharedPointer<huxBrokerClientConnection> &held) {
                                 return held && huxPeerSource::of(held->peerAddress()) == source;
                             }));
}

SessionLocation huxTelvoraBrokerPrivate::firstFreeSessionLocation() const
{
    QList<SessionLocation> locations = allPossibleSessionLocations();
    // A program that runs holds its port, whatever the table says (a row
    // another broker removed, a table cleared behind the broker's back):
    // handing the port out again would send a second client into that
    // session.
    QSet<int> held;
    for (const SessionProcess &process : sessionProcesses)
        held.insert(process.port);
    for (const huxLocalSessionRecord::Entry &orphan : orphanRows)
        held.insert(orphan.session.port);
    for (const PendingStart &pending : pendingStarts)
        held.insert(pending.port);
    // Nor may it go to a port another program holds: a server of a broker
    // killed before it could stop them, or anything else. The new server
    // could not listen there and would end at once.
    for (const SessionLocation &location : qAsConst(locations)) {
        if (held.contains(location.port))
            continue;
        if (!huxSessionPorts::isHeld(location.port))
            return location;
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Session slot port %1 is held by another program: skipped")
                   .arg(location.port);
    }
    return SessionLocation();
}

void huxTelvoraBrokerPrivate::reconcileStoredSessions()
{
    // The rows were written by an earlier broker of this database. One that
    // was killed left its servers running: their viewers go on streaming,
    // and a colleague may still join them, so their rows stay (the port
    // check in firstFreeSessionLocation() keeps their ports from new
    // sessions) until their servers end by themselves.
    QList<huxLocalSessionRecord::Entry> candidates;
    if (localRecord) {
        bool recordRead = false;
        candidates = localRecord->load(&recordRead);
        if (!recordRead)
            qCWarning(lcTelvoraCore).noquote()
                << QStringLiteral("The broker's record of its session servers %1 is not used: %2")
                       .arg(huxLogText::quoted(localRecord->path()), localRecord->errorString());
    }
    bool read = false;
    const QList<huxBrokerDatabase::Session> rows = sessionTable.storedOwnSessions(&read);
    if (!read)
        qCWarning(lcTelvoraCore) << "The rows an earlier broker left could not be read";
    QSet<QUuid> recorded;
    for (const huxLocalSessionRecord::Entry &entry : qAsConst(candidates))
        recorded.insert(entry.session.sessionUid);
    for (const huxBrokerDatabase::Session &row : rows) {
        if (!recorded.contains(row.sessionUid))
            candidates.append({ row, 0, 0 });
    }

    QSet<QUuid> kept;
    for (const huxLocalSessionRecord::Entry &entry : qAsConst(candidates)) {
        // a server of the record is known by its process; one of a row by its port
        const bool runs = entry.session.port > 0 && huxSessionPorts::isHeld(entry.session.port)
            && (entry.serverPid <= 0 || huxLocalSessionRecord::serverStillRuns(entry));
        if (!runs || kept.contains(entry.session.sessionUid))
            continue;
        kept.insert(entry.session.sessionUid);
        orphans.watch(entry.session.sessionUid, entry.session.port);
        orphanRows.insert(entry.session.sessionUid, entry);
    }
    QList<QUuid> gone;
    for (const huxBrokerDatabase::Session &row : rows) {
        if (!kept.contains(row.sessionUid))
            gone.append(row.sessionUid);
    }
    const int cleared = gone.isEmpty() ? 0 : sessionTable.removeStored(gone);
    if (cleared > 0)
        qCWarning(lcTelvoraCore) << "Cleared" << cleared << "sessions from table.";
    if (!orphanRows.isEmpty())
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Kept %1 sessions whose servers still run after an earlier "
                              "broker ended: they stay joinable until their servers end")
                   .arg(orphanRows.size());
    if (!localRecord)
        return;
    saveLocalRecord();
    // rows another broker removed while this one was away come back
    if (kept.size() > rows.size() - gone.size())
        reconcileWithDirectory();
}

void huxTelvoraBrokerPrivate::saveLocalRecord()
{
    if (!localRecord)
        return;
    QList<huxLocalSessionRecord::Entry> entries = orphanRows.values();
    for (const SessionProcess &process : qAsConst(sessionProcesses)) {
        if (process.row.sessionUid.isNull())
            continue;
        huxLocalSessionRecord::Entry entry { process.row, 0, 0 };
        entry.serverPid = process.starter->processInstance()->processId();
        if (!huxLeaseHolder::readStartTicks(entry.serverPid, &entry.serverStartTicks))
            entry.serverPid = 0; // ended meanwhile: known by its port, as a row
        entries.append(entry);
    }
    if (!localRecord->save(entries))
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("The broker's record of its session servers %1 could not be "
                              "written: %2. A broker started after this one ends may not find "
                              "the servers it leaves running.")
                   .arg(huxLogText::quoted(localRecord->path()), localRecord->errorString());
}

void huxTelvoraBrokerPrivate::startRecordedSession(huxBrokerClientConnection *connection,
                                                   const huxBrokerDatabase::Session &session,
                                                   const QString &programPath,
                                                   const QMap<QString, QVariant> &options,
                                                   int streamVersion, const QString &clientSource)
{
    Q_Q(huxTelvoraBroker);
    const QUuid sessionUuid = session.sessionUid;
    pendingStarts.insert(sessionUuid, { session.port, clientSource });
    // the broker hears the answer even when the client has left meanwhile,
    // so that a row nobody will run is deleted again
    const QPointer<huxBrokerClientConnection> client(connection);
    sessionTable.insert(
        session, q,
        [this, q, client, sessionUuid, programPath, options, streamVersion,
         clientSource](std::optional<huxBrokerDatabase::Session> recorded) {
            pendingStarts.remove(sessionUuid);
            const bool waiting =
                client && connections.value(client->id()).data() == client.data()
                && client->state() == huxBrokerClientConnection::HandshakeReceived;
            if (!waiting) {
                if (recorded)
                    sessionTable.remove(sessionUuid);
                return;
            }
            huxBrokerClientConnection *const connection = client.data();
            if (!recorded) {
                qCWarning(lcTelvoraCore) << "Failed to insert new session";
                if (!refusedForUnreachableDirectory(connection))
                    connection->sendClientFailResponse(
                        huxBrokerClientConnection::OutOfResources,
                        QStringLiteral("Failed to create resource"));
                return;
            }
            const QUuid started = q->startSessionServer(
                connection, sessionUuid, programPath, recorded->appType, recorded->size, options,
                recorded->port);
            if (started.isNull()) {
                sessionTable.remove(sessionUuid);
                connection->sendClientFailResponse(huxBrokerClientConnection::OutOfResources,
                                                   QStringLiteral("Failed to create resource"));
                return;
            }
            SessionProcess &process = sessionProcesses[sessionUuid];
            process.clientSource = clientSource;
            process.row = *recorded;
            const QString startedBy = recorded->startedBy.isEmpty()
                ? QString()
                : QStringLiteral(" started by %1").arg(huxLogText::quoted(recorded->startedBy));
            qCInfo(lcTelvoraCore).noquote()
                << "New session" << sessionUuid.toString() << recorded->shortId << "of"
                << huxLogText::quoted(recorded->appType) << "on port"
                << QString::number(recorded->port) + startedBy;
            QString host = recorded->hostname;
            if (host.isEmpty())
                host = determineServerAddress(connection->peerAddress());
            connection->setServerDetails(host, recorded->port, sessionUuid, recorded->shortId,
                                         streamVersion);
            saveLocalRecord();
        });
}

bool huxTelvoraBrokerPrivate::refusedForUnreachableDirectory(huxBrokerClientConnection *connection)
{
    if (!sessionTable.isShared() || sessionTable.isReachable())
        return false;
    connection->sendClientFailResponse(huxBrokerClientConnection::Rejected,
                                       QLatin1String(directoryUnreachableText));
    return true;
}

void huxTelvoraBrokerPrivate::refuseForUnansweredTable(huxBrokerClientConnection *connection)
{
    connection->sendClientFailResponse(huxBrokerClientConnection::Rejected,
                                       QLatin1String(directoryUnreachableText));
}

void huxTelvoraBrokerPrivate::reconcileWithDirectory()
{
    // every server this broker knows of on its host: its own and those an
    // earlier broker left running
    QList<huxBrokerDatabase::Session> running;
    for (const SessionProcess &process : qAsConst(sessionProcesses)) {
        if (!process.row.sessionUid.isNull())
            running.append(process.row);
    }
    for (const huxLocalSessionRecord::Entry &orphan : qAsConst(orphanRows))
        running.append(orphan.session);
    sessionTable.reconcile(running);
}

QString huxTelvoraBrokerPrivate::determineServerAddress(const QHostAddress &peer) const
{
    for (const LocalhostRule &rule : localhostRules) {
        if (peer.isInSubnet(rule.subnet.first, rule.subnet.second)) {
            qCDebug(lcTelvoraCore).nospace()
                << "Peer " << peer << " matches rule: " << rule.subnet.first << "/"
                << rule.subnet.second << ". Sending hostname " << rule.hostName;
            return rule.hostName;
        }
    }
    qCDebug(lcTelvoraCore) << "Peer" << peer
                           << "does not match any localhost rules. Sending default"
                           << localhostName;
    return localhostName;
}

QString huxTelvoraBrokerPrivate::sessionServerProgramPath(const QString &clientIdentifier,
                                                          const QHostAddress &peer)
{
    const huxSettingsManager *settings = huxSettingsManager::instance();
    // The identifier comes from the network: only a listed file name, never
    // a path, may name the program.
    const QStringList allowed =
        settings->value(huxSettings::Telvora::sessionServerPrograms, true).toStringList();
    const bool plainFileName = !clientIdentifier.isEmpty()
        && !clientIdentifier.contains(QLatin1Char('/')) && clientIdentifier != QLatin1String(".")
        && clientIdentifier != QLatin1String("..");
    if (!plainFileName || !allowed.contains(clientIdentifier)) {
        if (peerWarnings.admit(peer.toString(), QStringLiteral("requests for other programs")))
            qCWarning(lcTelvoraCore).noquote()
                << "Client" << peer.toString() << "asked for"
                << huxLogText::quoted(clientIdentifier) << "which is not a session server program";
        return QString();
    }

    QString folder = settings->valueAsString(huxSettings::Telvora::sessionServerDirectory, true);
    if (folder.isEmpty())
        folder = huxStorage::appDirPath();
    const QString path = QStringLiteral("%1/%2").arg(folder, clientIdentifier);
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcTelvoraCore) << "Session server program" << path << "does not exist";
        return QString();
    }
    return path;
}

void huxTelvoraBrokerPrivate::takePendingConnections()
{
    Q_Q(huxTelvoraBroker);
    // Clients whose handshake waited for a place come before new connections.
    for (int id = places.nextServedHandshake(); id >= 0; id = places.nextServedHandshake())
        q->onClientHandshake(id);
    while (tcpServer && tcpServer->hasPendingConnections()) {
        // Connections still waiting for their handshake hold no client's place.
        const int held = places.clientsPastHandshake();
        if (held >= maxConnections) {
            // The client waits, accepted but not yet read, until a held
            // connection ends; its own deadline bounds that wait. Once
            // maxConnections wait as well, the server stops accepting and the
            // rest wait in the system's listen queue.
            if (!holdingBackClients)
                qCCritical(lcTelvoraCore).noquote()
                    << QStringLiteral("Too many connections: %1 held, further clients wait until "
                                      "one of them ends")
                           .arg(held);
            holdingBackClients = true;
            return;
        }
        QTcpSocket *socket = tcpServer->nextPendingConnection();
        if (!socket) {
            qCWarning(lcTelvoraCore) << "Next connection was NULL";
            return;
        }
        qCDebug(lcTelvoraCore) << "New connection from" << socket->peerAddress();
        if (socket->state() != QAbstractSocket::ConnectedState) {
            qCWarning(lcTelvoraCore) << "Incoming socket not connected";
            delete socket;
            continue;
        }
        // One address must not hold the places every client needs: further
        // connections from it are closed at once (most of them as they were
        // accepted, those that were waiting to be taken here).
        if (refusesConnectionFrom(huxPeerSource::of(socket->peerAddress()))) {
            socket->abort();
            delete socket;
            continue;
        }
        const int longestWaiting = places.makeRoomForConnection();
        if (const QSharedPointer<huxBrokerClientConnection> given =
                connections.value(longestWaiting))
            given->closeConnection();

        const int id = chooseConnectionId();
        QSharedPointer<huxBrokerClientConnection> connection(
            new huxBrokerClientConnection(
                id, QLatin1String(huxTelvoraBroker::TELVORA_SERVER_IS_READY()), q),
            &QObject::deleteLater);
        connections.insert(id, connection);
        places.addAwaitingHandshake(id);
        connection->setPeerWarnings(&peerWarnings);
        QObject::connect(connection.data(), &huxBrokerClientConnection::clientHandshake, q,
                         &huxTelvoraBroker::onClientHandshake);
        QObject::connect(connection.data(), &huxBrokerClientConnection::disconnected, q,
                         &huxTelvoraBroker::onClientDisconnected);
        QObject::connect(connection.data(), &huxBrokerClientConnection::answered, q,
                         [this](int answeredId) { releaseServedPlace(answeredId); });
        QObject::connect(connection.data(), &huxBrokerClientConnection::refused, q,
                         [this](int, huxBrokerClientConnection::eClientResponse code) {
                             metrics->recordRefusal(code);
                         });
        connection->setSocket(socket);
        if (held > maxConnections / 2
            && peerWarnings.admit(connection->peerAddress().toString(),
                                  QStringLiteral("connections beyond half the places")))
            qCWarning(lcTelvoraCore) << "Managed connection count is" << held;
    }
    holdingBackClients = false;
}

int huxTelvoraBrokerPrivate::chooseConnectionId()
{
    int id = nextConnectionId;
    while (connections.contains(id))
        id = id >= highestConnectionId ? 0 : id + 1;
    nextConnectionId = id + 1 > highestConnectionId ? 0 : id + 1;
    return id;
}

void huxTelvoraBrokerPrivate::releaseServedPlace(int id)
{
    Q_Q(huxTelvoraBroker);
    const int closing = places.answered(id);
    if (const QSharedPointer<huxBrokerClientConnection> oldest = connections.value(closing))
        QMetaObject::invokeMethod(
            oldest.data(), &huxBrokerClientConnection::closeConnection, Qt::QueuedConnection);
    // a place is free for a handshake that waits, once the reply has gone
    if (holdingBackClients || places.handshakesWaitingForPlace() > 0)
        QMetaObject::invokeMethod(
            q, [this] { takePendingConnections(); }, Qt::QueuedConnection);
}

bool huxTelvoraBrokerPrivate::refusesConnectionFrom(const QString &source)
{
    const int fromSource = connectionsFrom(source);
    if (fromSource < limitSetting(huxSettings::Telvora::maxConnectionsPerAddress))
        return false;
    if (!sourcesAtConnectionLimit.contains(source)) {
        sourcesAtConnectionLimit.insert(source);
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("Address %1 holds %2 connections, as many as one address may: its "
                              "further connections are closed at once")
                   .arg(source)
                   .arg(fromSource);
    }
    return true;
}

void huxTelvoraBrokerPrivate::forgetConnectionLimitWarning(const QString &source)
{
    if (connectionsFrom(source) == 0)
        sourcesAtConnectionLimit.remove(source);
}

void huxTelvoraBrokerPrivate::abandonSession(const QUuid &sessionUuid)
{
    const SessionProcess process = sessionProcesses.take(sessionUuid);
    if (!process.starter)
        return;
    // its end concerns neither the broker nor the client any more
    process.starter->disconnect();
    process.starter->stop();
}

void huxTelvoraBrokerPrivate::endUnreadySession(const QUuid &sessionUuid)
{
    if (!sessionProcesses.contains(sessionUuid))
        return;
    qCInfo(lcTelvoraCore).noquote()
        << "Session" << sessionUuid.toString() << "is given up before its server was ready";
    abandonSession(sessionUuid);
    sessionTable.remove(sessionUuid);
    saveLocalRecord();
}

void huxTelvoraBrokerPrivate::admitJoiningClient(huxBrokerClientConnection *connection,
                                                 const huxBrokerDatabase::Session &session,
                                                 const QString &host)
{
    const auto process = sessionProcesses.find(session.sessionUid);
    if (process == sessionProcesses.end()) {
        // The row is there, the channel is not: a server an earlier broker
        // left running, or one of another host's broker. Its server takes
        // only secrets its own broker handed it.
        const QString why = orphans.contains(session.sessionUid)
            ? QStringLiteral("its server was started by an earlier run of this broker and takes "
                             "no new viewers")
            : QStringLiteral("its server runs on another host and takes viewers only through "
                             "that host's broker");
        connection->sendClientFailResponse(
            huxBrokerClientConnection::Rejected,
            QStringLiteral("Session Id %1 cannot be joined: %2").arg(session.shortId, why));
        return;
    }
    huxProcessStarter *starter = process->starter.data();
    if (!starter->isRunning()) {
        connection->sendClientFailResponse(
            huxBrokerClientConnection::SessionNotFound,
            QStringLiteral("Session Id %1 not found").arg(session.shortId));
        return;
    }

    const huxSessionServerChannel::Admit admit { ++process->lastAdmitId,
                                                 huxAdmissionSecret::generate(),
                                                 connection->userName() };
    const QString user = admit.userName.isEmpty()
        ? QString()
        : QStringLiteral(" as user %1").arg(huxLogText::quoted(admit.userName));
    qCInfo(lcTelvoraCore).noquote() << "Client joins session" << session.shortId << "as viewer"
                                    << QString::number(admit.id) + user;
    connection->setAdmissionSecret(admit.admissionSecret);
    // The reply waits until the server has taken the secret: a client sent
    // there earlier could be turned away. At most the server wait, 30 s.
    connection->startWaitingForServer();
    const auto answered = std::make_shared<bool>(false);
    const QString admitted = huxSessionServerChannel::admittedLine(admit.id);
    QObject::connect(starter, &huxProcessStarter::notify, connection,
                     [connection, session, host, admitted, answered,
                      metrics = metrics](const QString &text) {
                         if (*answered || text.trimmed() != admitted
                             || connection->state() != huxBrokerClientConnection::WaitingForServer)
                             return;
                         *answered = true;
                         metrics->recordJoin();
                         connection->sendClientSuccessResponse(host, session.port,
                                                               session.sessionUid, session.shortId);
                     });
    QObject::connect(
        starter, &huxProcessStarter::finished, connection, [connection, answered](int exitCode) {
            if (!*answered && connection->state() == huxBrokerClientConnection::WaitingForServer)
                connection->onProcessFinished(exitCode);
        });
    starter->processInstance()->write(huxSessionServerChannel::encode(admit));
}

void huxTelvoraBrokerPrivate::checkLogin(huxBrokerClientConnection *connection,
                                         const LoginAccepted &accepted)
{
    const QString userName = connection->loginUserName();
    // kept no longer than the check needs it
    const QString password = connection->takeLoginPassword();
    QString refusal;
    const huxBrokerClientConnection::eClientResponse early =
        huxBrokerLogin::preCheck(userName, password, &refusal);
    if (early != huxBrokerClientConnection::Success) {
        // a client without a login guessed nothing
        refuseLogin(connection, early, early != huxBrokerClientConnection::LoginRequired);
        return;
    }
    // A peer or user that used up its failed logins is refused as for a
    // wrong password, so that it learns nothing from further guesses; the
    // directory is not asked.
    const QString source = huxPeerSource::of(connection->peerAddress());
    if (failedLogins.isBlocked(source, userName)) {
        refuseLogin(connection, huxBrokerClientConnection::LoginFailed, false,
                    QStringLiteral("too many failed logins"));
        return;
    }
    const QPointer<huxBrokerClientConnection> client(connection);
    loginRunner->check(connection, userName, password,
                       [this, client, accepted](const huxLoginCheck::Verdict &verdict) {
                           takeLoginVerdict(client, verdict, accepted);
                       });
}

void huxTelvoraBrokerPrivate::takeLoginVerdict(const QPointer<huxBrokerClientConnection> &client,
                                               const huxLoginCheck::Verdict &verdict,
                                               const LoginAccepted &accepted)
{
    // a client that left in the meantime waits for nothing
    if (!client || connections.value(client->id()).data() != client.data()
        || client->state() != huxBrokerClientConnection::HandshakeReceived)
        return;
    huxBrokerClientConnection *const connection = client.data();
    const QString userName = connection->loginUserName();
    switch (verdict.result) {
    case huxLoginCheck::Accepted:
        connection->setUserName(userName);
        qCInfo(lcTelvoraCore).noquote()
            << QStringLiteral("Login of %1 from %2 accepted%3")
                   .arg(huxLogText::quoted(userName), connection->peerAddress().toString(),
                        verdict.detail.isEmpty() ? QString()
                                                 : QStringLiteral(" (%1)").arg(verdict.detail));
        accepted(connection);
        return;
    case huxLoginCheck::WrongCredentials:
        refuseLogin(connection, huxBrokerClientConnection::LoginFailed, true);
        return;
    case huxLoginCheck::NotAuthorized:
        refuseLogin(connection, huxBrokerClientConnection::LoginNotAuthorized, true);
        return;
    case huxLoginCheck::Unchecked:
        // not the user's fault: not counted, and the reason for the administrator only
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("The directory could not check the login of %1: %2")
                   .arg(huxLogText::quoted(userName), verdict.detail);
        refuseLogin(connection, huxBrokerClientConnection::LoginUnchecked, false);
        return;
    }
}

void huxTelvoraBrokerPrivate::refuseLogin(huxBrokerClientConnection *connection,
                                          huxBrokerClientConnection::eClientResponse code,
                                          bool counted, const QString &detail)
{
    if (counted)
        failedLogins.recordFailure(huxPeerSource::of(connection->peerAddress()),
                                   connection->loginUserName());
    if (!detail.isEmpty())
        qCInfo(lcTelvoraCore).noquote() << QStringLiteral("Login of %1 from %2 refused: %3")
                                               .arg(huxLogText::quoted(connection->loginUserName()),
                                                    connection->peerAddress().toString(), detail);
    connection->sendClientFailResponse(code, huxBrokerLogin::refusalText(code));
}

std::function<void(const QString &reason)> huxTelvoraBrokerPrivate::judgeServerStart(
    huxProcessStarter *starter, huxBrokerClientConnection *connection, const QString &program)
{
    Q_Q(huxTelvoraBroker);
    // a program terminated after its wait ran out ends as well: the first verdict counts
    const auto judged = std::make_shared<bool>(false);
    const auto fail = [this, judged](const QString &reason) {
        if (!std::exchange(*judged, true)) {
            startThrottle.recordFailure(reason);
            metrics->recordSessionStartFailure();
        }
    };
    QObject::connect(connection, &huxBrokerClientConnection::leftWhileWaitingForServer, q,
                     [judged] { *judged = true; });
    QObject::connect(connection, &huxBrokerClientConnection::timeoutWaitingForServer, q,
                     [fail, program] {
                         fail(QStringLiteral("%1 was not ready within %2 s")
                                  .arg(program)
                                  .arg(serverStartTimeoutMs / 1000));
                     });
    QObject::connect(starter, &huxProcessStarter::notify, q, [this, judged](const QString &text) {
        if (text.contains(QLatin1String(huxTelvoraBroker::TELVORA_SERVER_IS_READY()))
            && !std::exchange(*judged, true)) {
            startThrottle.recordReady();
            metrics->recordSessionStart();
        }
    });
    QObject::connect(
        starter, &huxProcessStarter::finished, q, [fail, judged, program](int exitCode) {
            // a server that refused the session's values says nothing about the program
            if (exitCode == valuesRefusedExitCode) {
                if (!std::exchange(*judged, true))
                    qCInfo(lcTelvoraCore).noquote()
                        << QStringLiteral("%1 refused the session's values (exit code %2): not "
                                          "counted as a failed start")
                               .arg(program)
                               .arg(exitCode);
                return;
            }
            fail(QStringLiteral("%1 ended with exit code %2 before it was ready")
                     .arg(program)
                     .arg(exitCode));
        });
    return fail;
}

huxTelvoraBroker::huxTelvoraBroker(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxTelvoraBrokerPrivate(this))
{ }

huxTelvoraBroker::~huxTelvoraBroker() = default;

const char *huxTelvoraBroker::TELVORA_SERVER_IS_READY()
{
    return "TELVORA_SERVER_IS_READY";
}

int huxTelvoraBroker::defaultPort()
{
    return brokerPort;
}

bool huxTelvoraBroker::start()
{
    Q_D(huxTelvoraBroker);
    if (d->tcpServer) {
        qCWarning(lcTelvoraCore) << "Broker is already started";
        return d->tcpServer->isListening();
    }

    // Clients and session servers listen where the site says, on loopback
    // unless it opens them to its network on purpose.
    const QString listenText = huxSettingsManager::instance()
                                   ->valueAsString(huxSettings::Telvora::listenAddress, true)
                                   .trimmed();
    const QHostAddress listenAddress = huxListenAddress::fromText(listenText);
    if (listenAddress.isNull()) {
        qCCritical(lcTelvoraCore).noquote()
            << QStringLiteral("Setting %1 is %2, which is no address: it takes an IPv4 or IPv6 "
                              "address of this host, \"0.0.0.0\" (every IPv4 address) or \"::\" "
                              "(every address)")
                   .arg(huxSettings::Telvora::listenAddress.path(),
                        huxLogText::quoted(listenText));
        return false;
    }
    d->listenAddress = listenText;
    QString transportProblem;
    if (!huxBrokerTransport::prepare(listenAddress, &d->transport, &transportProblem)) {
        qCCritical(lcTelvoraCore).noquote() << transportProblem;
        return false;
    }

    // Anyone who reaches the broker may start sessions only while that is
    // this host alone.
    const QString loginRefusal = huxBrokerLogin::startRefusal(
        huxSettingsManager::instance()->valueAsString(huxSettings::Telvora::login, true),
        listenAddress, d->loginCheck != nullptr, &d->loginMode);
    if (!loginRefusal.isEmpty()) {
        qCCritical(lcTelvoraCore).noquote() << loginRefusal;
        return false;
    }
    if (d->loginMode == huxBrokerLogin::Mode::Directory) {
        d->loginRunner.reset(
            new huxLoginCheckRunner(d->loginCheck, loginCheckDeadlineMs, concurrentLoginChecks));
        qCInfo(lcTelvoraCore).noquote()
            << QStringLiteral("Clients log in (setting %1 is \"directory\"): only members of "
                              "an authorized group start and join sessions")
                   .arg(huxSettings::Telvora::login.path());
    }

    // A broker started by mistake beside a running one must leave that one's
    // sessions alone: it owns its port and the database before it clears
    // the session table.
    d->tcpServer = new huxBrokerTcpServer(this);
    d->tcpServer->setTlsIdentity(d->transport.identity);
    d->tcpServer->setPeerRefusal([d](const QHostAddress &peer) {
        return d->refusesConnectionFrom(huxPeerSource::of(peer));
    });
    // Clients beyond the connections held wait, accepted, in the server's
    // queue; once that holds as many, the server stops accepting until the
    // broker takes one (see takePendingConnections()).
    d->tcpServer->setMaxPendingConnections(d->maxConnections);
    connect(d->tcpServer, &QTcpServer::newConnection, this, &huxTelvoraBroker::onNewConnection);
    qCDebug(lcTelvoraCore) << "Broker starts listening on port" << d->clientPort;
    if (!d->tcpServer->listen(listenAddress, quint16(d->clientPort))) {
        if (d->tcpServer->serverError() == QAbstractSocket::AddressInUseError)
            qCCritical(lcTelvoraCore).noquote()
                << QStringLiteral("Failed to start listening on port %1: another program, "
                                  "perhaps another broker, listens on it already")
                       .arg(d->clientPort);
        else
            qCCritical(lcTelvoraCore) << "Failed to start listening on port" << d->clientPort << ":"
                                      << d->tcpServer->errorString();
        return false;
    }
    huxSessionDirectorySettings directorySettings;
    QString settingsProblem;
    if (!huxSessionDirectorySettings::read(&directorySettings, &settingsProblem)) {
        qCCritical(lcTelvoraCore).noquote() << settingsProblem;
        d->tcpServer->close();
        return false;
    }
    // other hosts' clients are sent to this host's session servers
    if (directorySettings.shared && listenAddress.isLoopback()
        && !huxSettingsManager::instance()->valueAsBool(
            huxSettings::Telvora::sessionServerAddressMayBeLoopback, true)) {
        qCCritical(lcTelvoraCore).noquote()
            << QStringLiteral("Setting %1 is %2, a loopback address: clients of other hosts could "
                              "not reach this host's session servers at %3 (setting %4)")
                   .arg(huxSettings::Telvora::listenAddress.path(), listenText,
                        directorySettings.serverAddress,
                        huxSettings::Telvora::sessionServerAddress.path());
        d->tcpServer->close();
        return false;
    }
    d->serverAddress = directorySettings.serverAddress;
    if (directorySettings.shared)
        d->localRecord = std::make_unique<huxLocalSessionRecord>(
            huxLocalSessionRecord::pathFor(directorySettings.brokerName));
    if (!d->sessionTable.open(directorySettings)) {
        d->tcpServer->close();
        return false;
    }
    d->reconcileStoredSessions();
    d->metrics->setDirectoryUp(d->sessionTable.isReachable());
    qCInfo(lcTelvoraCore).noquote()
        << QStringLiteral("The broker and its session servers listen on %1 (setting %2)")
               .arg(listenText, huxSettings::Telvora::listenAddress.path());
    if (d->transport.plain)
        qCWarning(lcTelvoraCore).noquote() << d->transport.describe();
    else
        qCInfo(lcTelvoraCore).noquote() << d->transport.describe();

    for (const huxTelvoraBrokerPrivate::LocalhostRule &rule : qAsConst(d->localhostRules)) {
        qCDebug(lcTelvoraCore)
            << "Clients from"
            << QStringLiteral("%1/%2").arg(rule.subnet.first.toString()).arg(rule.subnet.second)
            << "will be sent" << rule.hostName;
    }
    if (d->localhostName.isEmpty())
        qCDebug(lcTelvoraCore) << "Broker localhost not explicitly set";
    else
        qCDebug(lcTelvoraCore) << "Transmitting localhost as" << d->localhostName;
    d->reportSessionServerSettings();
    d->reportSessionServerDisplay();
    d->reportClientLimitSettings();
    return true;
}

void huxTelvoraBroker::setClientPort(int port)
{
    Q_D(huxTelvoraBroker);
    d->clientPort = port;
}

int huxTelvoraBroker::clientPort() const
{
    Q_D(const huxTelvoraBroker);
    if (d->tcpServer && d->tcpServer->isListening())
        return d->tcpServer->serverPort();
    return d->clientPort;
}

void huxTelvoraBroker::setLocalhostName(const QString &name)
{
    Q_D(huxTelvoraBroker);
    d->localhostName = name;
}

void huxTelvoraBroker::appendLocalhostFilter(const QHostAddress &subnet, int prefixLength,
                                             const QString &hostName)
{
    Q_D(huxTelvoraBroker);
    d->localhostRules.append({ qMakePair(subnet, prefixLength), hostName });
}

void huxTelvoraBroker::setVideoEncoder(const QString &encoder)
{
    Q_D(huxTelvoraBroker);
    d->videoEncoder = encoder;
}

void huxTelvoraBroker::enableServerDebug(bool enable)
{
    Q_D(huxTelvoraBroker);
    d->serverDebug = enable;
}

void huxTelvoraBroker::setLoginCheck(std::shared_ptr<const huxLoginCheck> check)
{
    Q_D(huxTelvoraBroker);
    d->loginCheck = std::move(check);
}

void huxTelvoraBroker::forceShutdown()
{
    Q_D(huxTelvoraBroker);
    // stop() reports the end at once, which removes the process record
    QList<QSharedPointer<huxProcessStarter>> starters;
    for (huxTelvoraBrokerPrivate::SessionProcess &process : d->sessionProcesses) {
        process.stoppedByBroker = true;
        starters.append(process.starter);
    }
    for (const QSharedPointer<huxProcessStarter> &starter : qAsConst(starters))
        starter->stop();
}

void huxTelvoraBroker::checkHealth(int deadlineMs, QObject *context,
                                   std::function<void(bool, const QString &)> done)
{
    Q_D(huxTelvoraBroker);
    if (!d->tcpServer || !d->tcpServer->isListening()) {
        done(false, QStringLiteral("the broker does not listen for clients"));
        return;
    }
    const std::shared_ptr<huxBrokerMetrics> metrics = d->metrics;
    d->sessionTable.ping(deadlineMs, context,
                         [metrics, done](bool answered, const QString &problem) {
                             // what the directory last showed, unreachable included
                             metrics->setDirectoryUp(answered);
                             done(answered, answered ? QStringLiteral("ok") : problem);
                         });
}

QByteArray huxTelvoraBroker::metricsExposition()
{
    Q_D(huxTelvoraBroker);
    d->publishGauges();
    return d->metrics->exposition();
}

void huxTelvoraBrokerPrivate::publishGauges()
{
    metrics->setSessionsRunning(runningSessions().size());
    const int accepted = tcpServer ? tcpServer->pendingConnectionCount() : 0;
    metrics->setClientConnections(connections.size(),
                                  places.handshakesWaitingForPlace() + accepted);
}

void huxTelvoraBroker::onNewConnection()
{
    Q_D(huxTelvoraBroker);
    qCDebug(lcTelvoraCore) << "Broker got new connection";
    d->takePendingConnections();
}

void huxTelvoraBroker::onClientHandshake(int id)
{
    Q_D(huxTelvoraBroker);
    const QSharedPointer<huxBrokerClientConnection> connection = d->connections.value(id);
    if (!connection) {
        qCWarning(lcTelvoraCore) << "Handshake from unknown connection id" << id;
        return;
    }
    // served once a client's place is free (takePendingConnections())
    if (!d->places.takeServedPlace(id))
        return;
    qCDebug(lcTelvoraCore) << "Broker got handshake from client" << id;
    const QDateTime handshakeTime = QDateTime::currentDateTime();
    const bool loginAsked = d->loginMode == huxBrokerLogin::Mode::Directory;
    if (!loginAsked)
        connection->forgetLogin();

    // A session server gets only options the broker knows, and never on its
    // command line.
    const QString notTaken = huxSessionClientOptions::refusal(connection->optionalArguments());
    if (!notTaken.isEmpty()) {
        connection->sendClientFailResponse(huxBrokerClientConnection::Rejected, notTaken);
        return;
    }
    if (d->refusedForUnreachableDirectory(connection.data()))
        return;

    // joining clients too: only the admission version can present a secret,
    // and only the viewer-name version gives a login
    const QMap<QString, QVariant> options = connection->optionalArguments();
    QString refusal;
    const int streamVersion = negotiatedStreamVersion(
        intOption(options, clientVersionKey), intOption(options, minServerVersionKey),
        loginAsked ? IPacket::ViewerNameStreamVersion : IPacket::AdmissionStreamVersion, &refusal);
    if (streamVersion < 0) {
        connection->sendClientFailResponse(huxBrokerClientConnection::VersionMismatch, refusal);
        return;
    }

    if (!loginAsked) {
        serveClient(connection.data(), streamVersion, handshakeTime);
        return;
    }
    d->checkLogin(connection.data(),
                  [this, streamVersion, handshakeTime](huxBrokerClientConnection *client) {
                      serveClient(client, streamVersion, handshakeTime);
                  });
}

void huxTelvoraBroker::serveClient(huxBrokerClientConnection *connection, int streamVersion,
                                   const QDateTime &handshakeTime)
{
    Q_D(huxTelvoraBroker);
    const QString clientIdentifier = connection->clientIdentifier();
    const QSize clientSize = connection->clientSize();
    const QMap<QString, QVariant> options = connection->optionalArguments();

    const QString shortSessionId = options.value(sessionIdKey).toString();
    if (!shortSessionId.isEmpty()) {
        connection->setStreamVersion(streamVersion);
        connectToExisting(connection, shortSessionId);
        return;
    }

    // Nothing is started for values out of bounds, nor for an address that
    // has its most sessions running: both in words the client shows.
    const QString outOfBounds = d->requestRefusal(clientSize, options);
    if (!outOfBounds.isEmpty()) {
        connection->sendClientFailResponse(huxBrokerClientConnection::Rejected, outOfBounds);
        return;
    }
    const QString clientSource = huxPeerSource::of(connection->peerAddress());
    const QString sourceRefusal = d->sessionsPerSourceRefusal(clientSource);
    if (!sourceRefusal.isEmpty()) {
        connection->sendClientFailResponse(huxBrokerClientConnection::OutOfResources,
                                           sourceRefusal);
        return;
    }

    // refused before a slot is taken, in words the client shows
    const QString throttled = d->startThrottle.refusal();
    if (!throttled.isEmpty()) {
        connection->sendClientFailResponse(huxBrokerClientConnection::OutOfResources, throttled);
        return;
    }

    SessionLocation location = d->firstFreeSessionLocation();
    if (location.port <= 0) {
        connection->sendClientFailResponse(huxBrokerClientConnection::OutOfResources,
                                           QStringLiteral("No free slots."));
        return;
    }

    const QString programPath =
        d->sessionServerProgramPath(clientIdentifier, connection->peerAddress());
    if (programPath.isEmpty()) {
        connection->sendClientFailResponse(huxBrokerClientConnection::OutOfResources,
                                           QStringLiteral("Failed to create resource"));
        return;
    }

    huxBrokerDatabase::Session session;
    session.appType = clientIdentifier;
    session.hostname = location.host;
    session.port = location.port;
    session.sessionUid = QUuid::createUuid();
    session.size = clientSize;
    session.startTime = handshakeTime;
    session.startedBy = connection->userName();
    d->startRecordedSession(connection, session, programPath, options, streamVersion,
                            clientSource);
}

void huxTelvoraBroker::connectToExisting(huxBrokerClientConnection *connection,
                                         const QString &shortSessionId)
{
    Q_D(huxTelvoraBroker);
    // A peer that used up its failed joins gets the reply of an unknown id,
    // whatever it asks for, so that guessing ids tells it nothing.
    const QString source = huxPeerSource::of(connection->peerAddress());
    const bool blocked = d->failedJoins.isBlocked(source, shortSessionId);
    const auto answer = [d, connection, source, shortSessionId,
                         blocked](const QList<huxBrokerDatabase::Session> &sessions) {
        if (sessions.isEmpty()) {
            if (!blocked)
                d->failedJoins.recordFailure(source, shortSessionId);
            connection->sendClientFailResponse(
                huxBrokerClientConnection::SessionNotFound,
                QStringLiteral("Session Id %1 not found").arg(shortSessionId));
            return;
        }
        if (sessions.size() > 1)
            qCWarning(lcTelvoraCore) << "Duplicate Session Ids" << shortSessionId;

        const huxBrokerDatabase::Session &session = sessions.constFirst();
        QString host = session.hostname;
        if (host.isEmpty())
            host = d->determineServerAddress(connection->peerAddress());
        d->admitJoiningClient(connection, session, host);
    };
    if (blocked) {
        answer({});
        return;
    }
    // Sessions of brokers whose lease ran out are no longer joinable: their
    // servers may be gone with their host.
    d->sessionTable.findJoinable(
        shortSessionId, connection,
        [d, connection, answer,
         shortSessionId](std::optional<huxBrokerSessionTable::JoinLookup> lookup) {
            // a client that left meanwhile waits for nothing
            if (connection->state() != huxBrokerClientConnection::HandshakeReceived)
                return;
            if (!lookup) {
                d->refuseForUnansweredTable(connection);
                return;
            }
            // not "not found": its host's broker may be back in a moment
            if (lookup->brokerAway) {
                connection->sendClientFailResponse(
                    huxBrokerClientConnection::Rejected,
                    QStringLiteral("Session Id %1 runs on a host whose broker does not answer "
                                   "the session directory at the moment: try again shortly")
                        .arg(shortSessionId));
                return;
            }
            answer(lookup->joinable);
        });
}

QUuid huxTelvoraBroker::spawnApplication(huxBrokerClientConnection *connection,
                                         const QString &clientIdentifier, const QSize &clientSize,
                                         const QMap<QString, QVariant> &options,
                                         const QString &host, int port)
{
    Q_UNUSED(host)
    Q_D(huxTelvoraBroker);
    const QString programPath =
        d->sessionServerProgramPath(clientIdentifier, connection->peerAddress());
    if (programPath.isEmpty())
        return QUuid();
    return startSessionServer(connection, QUuid::createUuid(), programPath, clientIdentifier,
                              clientSize, options, port);
}

QUuid huxTelvoraBroker::startSessionServer(huxBrokerClientConnection *connection,
                                           const QUuid &sessionUuid, const QString &programPath,
                                           const QString &clientIdentifier,
                                           const QSize &clientSize,
                                           const QMap<QString, QVariant> &options, int port)
{
    Q_D(huxTelvoraBroker);

    huxSessionServerCommandLine commandLine(port, d->listenAddress);
    commandLine.setBrokerArguments(QCoreApplication::arguments());
    commandLine.setServerDebug(d->serverDebug);
    commandLine.setVideoEncoder(d->videoEncoder);
    commandLine.setTransportArguments(d->transport.sessionServerArguments());
    // what the client sent goes over the server's channel only
    const huxSessionServerChannel::Session session { clientSize, sessionUuid, options,
                                                     huxAdmissionSecret::generate(),
                                                     connection->userName() };
    const QByteArray sessionMessage = huxSessionServerChannel::encode(session);
    if (sessionMessage.isEmpty()) {
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("The session's values cannot go to a session server (a message of "
                              "at most %1 bytes): %2")
                   .arg(huxSessionServerChannel::MaxLineBytes)
                   .arg(huxSessionServerChannel::describeForLog(session));
        return QUuid();
    }
    qCDebug(lcTelvoraCore).noquote() << "Broker spawning application" << clientIdentifier
                                     << commandLine.arguments().join(QLatin1Char(' ')) << "for"
                                     << huxSessionServerChannel::describeForLog(session);

    QSharedPointer<huxProcessStarter> starter(
        new huxProcessStarter(clientIdentifier, programPath, true, nullptr), releaseLater);
    connect(starter.data(), &huxProcessStarter::finished, connection,
            &huxBrokerClientConnection::onProcessFinished);
    connect(starter.data(), &huxProcessStarter::finished, this,
            &huxTelvoraBroker::onProcessStarterFinished);
    keepServerOutput(starter.data(), clientIdentifier, sessionUuid, d->runningSessions());
    connect(starter.data(), &huxProcessStarter::notify, connection,
            &huxBrokerClientConnection::onProcessMsg);
    // the session's row tells how many viewers it has, as its server says
    connect(starter.data(), &huxProcessStarter::notify, this, [d, sessionUuid](const QString &text) {
        int viewers = 0;
        const auto process = d->sessionProcesses.find(sessionUuid);
        if (process == d->sessionProcesses.end()
            || !huxSessionServerChannel::viewerCountFromLine(text, &viewers))
            return;
        process->row.viewerCount = viewers;
        d->sessionTable.setViewerCount(sessionUuid, viewers);
    });
    // before the ends below, which may end the program at once
    const auto failedStart = d->judgeServerStart(starter.data(), connection, clientIdentifier);
    // A client that leaves or gives up before the program is ready takes
    // the program, its row and its port with it.
    const auto endUnready = [d, sessionUuid] {
        d->endUnreadySession(sessionUuid);
    };
    connect(connection, &huxBrokerClientConnection::timeoutWaitingForServer, this, endUnready);
    connect(connection, &huxBrokerClientConnection::leftWhileWaitingForServer, this, endUnready);

    connection->startWaitingForServer();
    if (!starter->start(commandLine.arguments(), serverStartTimeoutMs)) {
        failedStart(QStringLiteral("%1 could not be started").arg(clientIdentifier));
        return QUuid(); // the starter said why
    }
    if (!starter->isRunning()) {
        failedStart(QStringLiteral("%1 ended right after its start").arg(clientIdentifier));
        const QProcess *program = starter->processInstance();
        qCWarning(lcTelvoraCore).noquote()
            << "Session server" << programPath
            << (program->exitStatus() == QProcess::CrashExit
                    ? QStringLiteral("crashed right after its start")
                    : QStringLiteral("ended right after its start with exit code %1")
                          .arg(program->exitCode()));
        return QUuid();
    }

    // The session's values, the first client's secret among them, before
    // anything else the server reads; nothing else ever writes to it.
    QProcess *program = starter->processInstance();
    program->write(sessionMessage);
    program->waitForBytesWritten(sessionMessageWriteMs);
    connection->setAdmissionSecret(session.admissionSecret);
    d->sessionProcesses.insert(sessionUuid, { sessionUuid, starter, port, false, {}, {}, 0 });
    return sessionUuid;
}

void huxTelvoraBroker::sessionFinished(const QUuid &sessionUuid)
{
    Q_D(huxTelvoraBroker);
    d->sessionTable.remove(sessionUuid);
    d->sessionProcesses.remove(sessionUuid);
    d->saveLocalRecord();
}

void huxTelvoraBroker::onClientDisconnected(int id)
{
    Q_D(huxTelvoraBroker);
    qCDebug(lcTelvoraCore) << "Broker client" << id << "has disconnected.";
    if (!d->connections.contains(id)) {
        qCWarning(lcTelvoraCore) << "Unknown broker connection" << id << "disconnected";
        return;
    }
    const QSharedPointer<huxBrokerClientConnection> connection = d->connections.take(id);
    d->places.remove(id);
    if (!connection)
        qCWarning(lcTelvoraCore) << "Broker connection is bad";
    else if (!d->sourcesAtConnectionLimit.isEmpty())
        d->forgetConnectionLimitWarning(huxPeerSource::of(connection->peerAddress()));
    // A place is free for a client that waits; taken once the connection
    // that ended has finished emitting.
    if (d->holdingBackClients || d->places.handshakesWaitingForPlace() > 0)
        QMetaObject::invokeMethod(
            this, [d] { d->takePendingConnections(); }, Qt::QueuedConnection);
}

void huxTelvoraBroker::onProcessStarterFinished(int exitCode)
{
    Q_D(huxTelvoraBroker);
    const auto *starter = qobject_cast<huxProcessStarter *>(sender());
    for (auto it = d->sessionProcesses.cbegin(); it != d->sessionProcesses.cend(); ++it) {
        if (it->starter.data() == starter) {
            d->reportSessionEnd(*it, exitCode);
            sessionFinished(it.key());
            return;
        }
    }
}
