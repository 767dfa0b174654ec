#include "brokerTestSupport.h"

#include "huxClientOfBroker.h"
#include "huxLoginCheck.h"
#include "huxLoginSettingKeys.h"
#include "huxMonitoringSettingKeys.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpSocket.h"
#include "huxTelvoraBroker.h"
#include "testPorts.h"
#include "tlsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

namespace brokerTest {

namespace {
const char recordsVariable[] = "TELVORA_FAKE_SERVER_RECORDS";
}

QString fakeServerFolder()
{
    return QStringLiteral(BROKER_TEST_FAKE_SERVER_DIR);
}

int freeSlotPort()
{
    static const int first = testSupport::unusedPorts(10);
    return first;
}

void configureBroker(int firstPort, int count)
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(huxSettings::Telvora::sessionServerDirectory, fakeServerFolder(), true);
    settings->setValue(huxSettings::Telvora::firstTelvoraServerPort, firstPort, true);
    settings->setValue(huxSettings::Telvora::maxSessions, count, true);
    settings->setValue(huxSettings::Telvora::sessionServerPrograms,
                       huxSettings::Telvora::sessionServerPrograms.defaultValue(), true);
    settings->setValue(huxSettings::Telvora::maxSessionPixels,
                       huxSettings::Telvora::maxSessionPixels.defaultValue(), true);
    setAddressLimits(1000, 1000);
    settings->setValue(huxSettings::Telvora::listenAddress,
                       huxSettings::Telvora::listenAddress.defaultValue(), true);
    // the broker programs of tests run side by side would share the default port
    settings->setValue(huxSettings::Telvora::monitoringPort, QStringLiteral("off"), true);
    useDirectoryLogin(false);
}

void setAddressLimits(int sessions, int connections)
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(huxSettings::Telvora::maxSessionsPerAddress, sessions, true);
    settings->setValue(huxSettings::Telvora::maxConnectionsPerAddress, connections, true);
}

void useDefaultAddressLimits()
{
    setAddressLimits(huxSettings::Telvora::maxSessionsPerAddress.defaultValue().toInt(),
                     huxSettings::Telvora::maxConnectionsPerAddress.defaultValue().toInt());
}

namespace {

class anyUserCheck : public huxLoginCheck
{
public:
    Verdict check(const QString &, const QString &) const override
    {
        return { Accepted, QStringLiteral("any user of the tests") };
    }
};

} // namespace

void useDirectoryLogin(bool on)
{
    huxSettingsManager::instance()->setValue(
        huxSettings::Telvora::login,
        on ? QStringLiteral("directory") : huxSettings::Telvora::login.defaultValue(), true);
}

std::shared_ptr<const huxLoginCheck> anyUserLoginCheck()
{
    return std::make_shared<anyUserCheck>();
}

std::unique_ptr<huxTelvoraBroker> startedBroker(std::shared_ptr<const huxLoginCheck> loginCheck)
{
    auto broker = std::make_unique<huxTelvoraBroker>();
    broker->setClientPort(0);
    broker->setLoginCheck(std::move(loginCheck));
    if (!broker->start())
        return nullptr;
    return broker;
}

FakeServerRecords::FakeServerRecords()
{
    qputenv(recordsVariable, m_folder.path().toLocal8Bit());
}

FakeServerRecords::~FakeServerRecords()
{
    qunsetenv(recordsVariable);
}

void FakeServerRecords::setMode(const QString &mode, qint64 bytes)
{
    QFile file(QDir(m_folder.path()).filePath(QStringLiteral("mode")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write((bytes > 0 ? QStringLiteral("%1 %2\n").arg(mode).arg(bytes)
                                 : mode + QLatin1Char('\n'))
                          .toUtf8())
            < 0)
        qWarning() << "Cannot set the fake servers' mode:" << file.errorString();
}

QList<QJsonObject> FakeServerRecord::admitMessages() const
{
    QList<QJsonObject> admits;
    for (const QJsonObject &message : channelMessages) {
        if (message.value(QStringLiteral("type")).toString() == QLatin1String("admit"))
            admits.append(message);
    }
    return admits;
}

QList<FakeServerRecord> FakeServerRecords::records() const
{
    QList<FakeServerRecord> result;
    const QDir folder(m_folder.path());
    for (const QString &name : folder.entryList({ QStringLiteral("*.args") }, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // the program name, then each argument, each ended by a NUL byte
        QList<QByteArray> fields = file.readAll().split('\0');
        fields.removeLast();
        FakeServerRecord record;
        record.pid = name.section(QLatin1Char('.'), 0, 0).toLongLong();
        if (!fields.isEmpty())
            record.program = QString::fromUtf8(fields.takeFirst());
        for (const QByteArray &field : qAsConst(fields))
            record.arguments.append(QString::fromUtf8(field));
        QFile channel(folder.filePath(QStringLiteral("%1.channel").arg(record.pid)));
        if (channel.open(QIODevice::ReadOnly)) {
            // a line still being written is left for the next look
            QList<QByteArray> lines = channel.readAll().split('\n');
            lines.removeLast();
            for (const QByteArray &line : qAsConst(lines))
                record.channelMessages.append(QJsonDocument::fromJson(line).object());
        }
        result.append(record);
    }
    return result;
}

FakeServerRecord FakeServerRecords::recordOf(const QUuid &sessionUuid) const
{
    const QString uuidText = sessionUuid.toString(QUuid::WithBraces);
    for (const FakeServerRecord &record : records()) {
        if (record.sessionMessage().value(QStringLiteral("sessionUuid")).toString() == uuidText)
            return record;
    }
    return FakeServerRecord();
}

bool FakeServerRecords::wasTerminated(qint64 pid) const
{
    return exists(QStringLiteral("%1.terminated").arg(pid));
}

bool FakeServerRecords::exists(const QString &fileName) const
{
    return QFile::exists(QDir(m_folder.path()).filePath(fileName));
}

HandshakeClient::HandshakeClient(quint16 brokerPort, const QHostAddress &localAddress,
                                 const QHostAddress &brokerAddress)
{
    auto *socket = new QSslSocket;
    if (!localAddress.isNull() && !socket->bind(localAddress, 0)) {
        qWarning() << "Cannot bind to" << localAddress << socket->errorString();
        delete socket;
        return;
    }
    m_socket = new huxTcpSocket(this);
    m_socket->setSocket(socket);
    connect(m_socket, &huxTcpSocket::commandReceived, this, [this](const huxTcpCommand &command) {
        replies.append(huxTcpCommandBrokerToClientHandshake(command));
    });
    connect(m_socket, &huxTcpSocket::socketDisconnected, this, [this] { closedByBroker = true; });
    // A broker may hold a connection unanswered, or close it at once: the
    // client writes once connected, and its words go out after the handshake.
    if (!tlsTest::connectEncrypted(socket, brokerAddress.toString(), brokerPort,
                                   tlsTest::brokerCheck(), 10000, false)
        && !closedByBroker)
        qWarning() << "Cannot connect to the broker:" << socket->errorString();
}

HandshakeClient::~HandshakeClient() = default;

bool HandshakeClient::isConnected() const
{
    return m_socket && m_socket->isConnected();
}

void HandshakeClient::send(const huxTcpCommand &command)
{
    if (m_socket)
        m_socket->writeCommand(command, true);
}

void HandshakeClient::sendHandshake(const QMap<QString, QVariant> &options,
                                    const QString &clientIdentifier, const QSize &clientSize,
                                    const QString &userName, const QString &password)
{
    huxTcpCommandClientToBrokerHandshake command(clientIdentifier, clientSize, options);
    if (!userName.isNull())
        command.setLogin(userName, password);
    send(command);
}

void HandshakeClient::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
    }
}

BrokerAnswer negotiate(const QString &host, quint16 brokerPort, const QSize &size,
                       const QString &joinedShortId, int timeoutMs, const QString &userName,
                       const QString &password)
{
    return negotiate(host, brokerPort, size, joinedShortId, timeoutMs, tlsTest::brokerCheck(),
                     userName, password);
}

namespace {

BrokerAnswer answerOf(const huxClientOfBroker &client, int result)
{
    BrokerAnswer answer;
    answer.result = result;
    answer.refusal = client.refusalText();
    if (answer.result == 0) {
        answer.host = client.telvoraServerHost();
        answer.port = client.telvoraServerPort();
        answer.sessionUuid = client.sessionUuid();
        answer.shortId = client.sessionIdFromBroker();
    }
    return answer;
}

} // namespace

BrokerAnswer negotiate(const QString &host, quint16 brokerPort, const QSize &size,
                       const QString &joinedShortId, int timeoutMs, const huxTlsPeerCheck &check,
                       const QString &userName, const QString &password)
{
    huxClientOfBroker client;
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);
    client.setBrokerAddress(host, brokerPort);
    client.setTlsPeerCheck(check);
    client.setClientDetails(QStringLiteral("telvora-server-desktop"), size);
    if (!userName.isNull())
        client.setLogin(userName, password);
    if (!joinedShortId.isEmpty())
        client.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                    joinedShortId);
    client.initiateNegotiation();
    if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, timeoutMs))
        return BrokerAnswer();
    return answerOf(client, finished.at(0).at(0).toInt());
}

TimedNegotiation::TimedNegotiation(const QString &host, quint16 brokerPort,
                                   const huxTlsPeerCheck &check, const QSize &size,
                                   const QMap<QString, QVariant> &options)
    : m_client(new huxClientOfBroker)
{
    m_client->setBrokerAddress(host, brokerPort);
    m_client->setTlsPeerCheck(check);
    m_client->setClientDetails(QStringLiteral("telvora-server-desktop"), size);
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        m_client->setOptionalParameter(it.key(), it.value());
    connect(m_client.get(), &huxClientOfBroker::brokerNegotiationFinished, this,
            [this](int result) {
                if (isAnswered())
                    return;
                m_answeredAfterMs = m_clock.elapsed();
                m_answer = answerOf(*m_client, result);
            });
    m_clock.start();
    m_client->initiateNegotiation();
}

TimedNegotiation::~TimedNegotiation() = default;

TimedTlsConnect::TimedTlsConnect(const QString &host, quint16 brokerPort,
                                 const huxTlsPeerCheck &check)
    : m_socket(new QSslSocket)
{
    m_socket->setSslConfiguration(check.clientConfiguration());
    connect(m_socket.get(), &QSslSocket::encrypted, this, [this, check] {
        QString refusal;
        const bool accepted = check.accepts(*m_socket, &refusal);
        finish(accepted, refusal);
    });
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this,
            [this] { finish(false, m_socket->errorString()); });
    m_clock.start();
    m_socket->connectToHostEncrypted(host, brokerPort, QStringLiteral("localhost"));
}

TimedTlsConnect::~TimedTlsConnect()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void TimedTlsConnect::finish(bool encrypted, const QString &error)
{
    if (isDone())
        return;
    m_doneAfterMs = m_clock.elapsed();
    m_encrypted = encrypted;
    m_error = error;
}

QMap<QString, QVariant> clientOptions()
{
    return {
        { QStringLiteral("clientVersion"), 126 },
        { QStringLiteral("minServerVersion"), 125 },
    };
}

QMap<QString, QVariant> joinOptions(const QString &shortId)
{
    QMap<QString, QVariant> options = clientOptions();
    options.insert(QStringLiteral("sessionId"), shortId);
    return options;
}

} // namespace brokerTest
