#pragma once

#include "huxTcpCommandBrokerToClientHandshake.h"
#include "huxTlsPeerCheck.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <memory>

class huxLoginCheck;
class huxTcpSocket;
class huxTelvoraBroker;

namespace brokerTest {

// The folder holding the fake session server programs.
QString fakeServerFolder();

// Settings for a broker that starts the fake servers on the slots
// firstPort .. firstPort + count - 1, listening on loopback (the default),
// without login (the default). Every client of the tests comes from
// loopback, most from 127.0.0.1: the limits per address are lifted (as a site
// whose clients all come through one address would), until a test sets them
// with setAddressLimits().
void configureBroker(int firstPort = 3456, int count = 10);

// The broker's limits per address: running sessions started for one address,
// connections held from one address at once.
void setAddressLimits(int sessions, int connections);
// The limits per address a broker has by default.
void useDefaultAddressLimits();

// The setting login: "directory" when on, else the default ("none").
void useDirectoryLogin(bool on);
// A login check that lets every user in, for a broker that listens beyond
// loopback, which must ask for a login.
std::shared_ptr<const huxLoginCheck> anyUserLoginCheck();

// A broker listening on a free port of its listen address, or null; with the
// login check when one is given.
std::unique_ptr<huxTelvoraBroker>
startedBroker(std::shared_ptr<const huxLoginCheck> loginCheck = nullptr);

// How one fake session server was started, and what the broker told it.
struct FakeServerRecord
{
    qint64 pid = 0; // 0: no such record
    QString program;
    QStringList arguments;
    // every complete line of its channel (standard input) so far, read as JSON
    QList<QJsonObject> channelMessages;

    QJsonObject sessionMessage() const { return channelMessages.value(0); }
    // the messages of type "admit", in order
    QList<QJsonObject> admitMessages() const;
};

/*!
 * The records the fake servers leave in a temporary folder. Creating it
 * points the fake servers started afterwards at its folder.
 */
class FakeServerRecords
{
public:
    FakeServerRecords();
    ~FakeServerRecords();

    QString path() const { return m_folder.path(); }
    // What the fake servers started from now on do (see the script): a mode
    // and, for "unended-output", the number of bytes.
    void setMode(const QString &mode, qint64 bytes = 0);
    QList<FakeServerRecord> records() const;
    // the record of the fake started for that session (the session's UUID
    // in its session message)
    FakeServerRecord recordOf(const QUuid &sessionUuid) const;
    bool wasTerminated(qint64 pid) const;
    bool exists(const QString &fileName) const;

private:
    QTemporaryDir m_folder;
};

/*!
 * A broker client that speaks the handshake by hand, so a test sees every
 * reply the broker sends and whether the broker closed the connection.
 */
class HandshakeClient : public QObject
{
    Q_OBJECT
public:
    // Connects to the broker from localAddress (any when null).
    explicit HandshakeClient(quint16 brokerPort, const QHostAddress &localAddress = QHostAddress(),
                             const QHostAddress &brokerAddress = QHostAddress::LocalHost);
    ~HandshakeClient() override;

    bool isConnected() const;
    void send(const huxTcpCommand &command);
    // With a login when userName is not null.
    void sendHandshake(const QMap<QString, QVariant> &options,
                       const QString &clientIdentifier = QStringLiteral("telvora-server-desktop"),
                       const QSize &clientSize = QSize(1344, 756),
                       const QString &userName = QString(), const QString &password = QString());
    void close();

    QList<huxTcpCommandBrokerToClientHandshake> replies;
    bool closedByBroker = false;

private:
    QPointer<huxTcpSocket> m_socket;
};

// What the broker answered a huxClientOfBroker.
struct BrokerAnswer
{
    int result = -1; // -1: no answer within the time
    QString host;
    int port = 0;
    QUuid sessionUuid;
    QString shortId;
    QString refusal;
};

// A negotiation of huxClientOfBroker with the broker at host and port for a
// session of the desktop server of size, joining joinedShortId when given,
// logging in when a user name is given, waiting up to timeoutMs.
BrokerAnswer negotiate(const QString &host, quint16 brokerPort, const QSize &size,
                       const QString &joinedShortId, int timeoutMs,
                       const QString &userName = QString(), const QString &password = QString());
// The same with a broker whose certificate the check says how to trust (a
// broker program with a data folder of its own).
BrokerAnswer negotiate(const QString &host, quint16 brokerPort, const QSize &size,
                       const QString &joinedShortId, int timeoutMs, const huxTlsPeerCheck &check,
                       const QString &userName = QString(), const QString &password = QString());

// The options a current client sends (stream version 126, accepting 125 on).
QMap<QString, QVariant> clientOptions();
// The same, joining the session with that short id.
QMap<QString, QVariant> joinOptions(const QString &shortId);

} // namespace brokerTest
