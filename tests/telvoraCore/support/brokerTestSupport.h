#pragma once

#include "huxTcpCommandBrokerToClientHandshake.h"
#include "huxTlsPeerCheck.h"

#include <QElapsedTimer>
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

class huxClientOfBroker;
class huxLoginCheck;
class QSslSocket;
class huxTcpSocket;
class huxTelvoraBroker;

namespace brokerTest {

// How long a test waits for the broker's answer to a client. The broker
// answers within its own waits (30 s for a session server to be ready, or to
// admit a joining client), so that a busy machine makes a test slower but
// never fails it; an answer that is due comes as soon as it is given.
constexpr int BrokerAnswerBoundMs = 60000;

// The folder holding the fake session server programs.
QString fakeServerFolder();

// The first of ten session slot ports on which nothing listened when the
// test program first asked, the same for the whole program: the default
// first slot (3456) may be held by a broker of the machine or of another
// test program running beside this one.
int freeSlotPort();

// Settings for a broker that starts the fake servers on the slots
// firstPort .. firstPort + count - 1, listening on loopback (the default),
// without login (the default). Every client of the tests comes from
// loopback, most from 127.0.0.1: the limits per address are lifted (as a site
// whose clients all come through one address would), until a test sets them
// with setAddressLimits(). No monitoring endpoint (monitoringPort "off").
void configureBroker(int firstPort = freeSlotPort(), int count = 10);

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

/*!
 * A negotiation of huxClientOfBroker with a broker, started at once and
 * timed from its start to the broker's answer: a test keeps several going,
 * and its own event loop running, while it watches a broker. The options
 * go to the broker besides the client's own (its stream versions): a joined
 * session's "sessionId", an option the broker does not take, another
 * "clientVersion".
 */
class TimedNegotiation : public QObject
{
    Q_OBJECT
public:
    TimedNegotiation(const QString &host, quint16 brokerPort, const huxTlsPeerCheck &check,
                     const QSize &size, const QMap<QString, QVariant> &options = {});
    ~TimedNegotiation() override;

    bool isAnswered() const { return m_answeredAfterMs >= 0; }
    // from the start to the answer; until now while there is none
    qint64 elapsedMs() const { return isAnswered() ? m_answeredAfterMs : m_clock.elapsed(); }
    // result -1 while there is none
    BrokerAnswer answer() const { return m_answer; }

private:
    std::unique_ptr<huxClientOfBroker> m_client;
    QElapsedTimer m_clock;
    qint64 m_answeredAfterMs = -1;
    BrokerAnswer m_answer;
};

/*!
 * A TLS connection to a broker, started at once and timed from the connect
 * to the end of the TLS handshake (the broker's certificate checked): what a
 * broker answers from its event loop alone, without any work of its own.
 */
class TimedTlsConnect : public QObject
{
    Q_OBJECT
public:
    TimedTlsConnect(const QString &host, quint16 brokerPort, const huxTlsPeerCheck &check);
    ~TimedTlsConnect() override;

    bool isDone() const { return m_doneAfterMs >= 0; }
    // whether the handshake ended with the broker's certificate accepted
    bool isEncrypted() const { return m_encrypted; }
    QString error() const { return m_error; }
    qint64 elapsedMs() const { return isDone() ? m_doneAfterMs : m_clock.elapsed(); }

private:
    void finish(bool encrypted, const QString &error);

    std::unique_ptr<QSslSocket> m_socket;
    QElapsedTimer m_clock;
    qint64 m_doneAfterMs = -1;
    bool m_encrypted = false;
    QString m_error;
};

// The options a current client sends (stream version 126, accepting 125 on).
QMap<QString, QVariant> clientOptions();
// The same, joining the session with that short id.
QMap<QString, QVariant> joinOptions(const QString &shortId);

} // namespace brokerTest
