// Hostile peers against the demo session server program: connections that
// never send their header (also renewed as fast as the server closes them),
// and first packets that announce far more than a header. The server runs
// with at most 1024 descriptors, the usual limit, whatever the machine allows,
// and speaks TLS, as a broker starts it: the idle peers never begin the
// handshake, those with a first packet send it encrypted.

#include "huxTestProgram.h"
#include "serverTestSupport.h"
#include "testPorts.h"

#include "IPacket.h"
#include "StudyPacket.h"
#include "huxAdmissionSecret.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>

#include <memory>
#include <vector>

using namespace testSupport;

namespace {

constexpr int DescriptorLimit = 1024;
// The server lets this many connections wait for their header at once.
constexpr int ConnectionsAwaitingHeader = 32;
const QSize ServedSize(320, 240);

//! What the kernel reports of a process.
struct processFigures
{
    int descriptors = -1;
    //! Without the JPEG band helpers: that pool starts and ends its threads
    //! with the pictures' work, whatever the connections do.
    int threads = -1;
    qint64 residentKb = -1;
    qint64 peakResidentKb = -1;
};

processFigures figuresOf(qint64 pid)
{
    processFigures figures;
    const QString folder = QStringLiteral("/proc/%1").arg(pid);
    figures.descriptors = int(QDir(folder + QStringLiteral("/fd")).count()) - 2; // . and ..
    QFile status(folder + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return processFigures();
    const QStringList lines = QString::fromLatin1(status.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString value =
            line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0);
        if (line.startsWith(QLatin1String("VmRSS:")))
            figures.residentKb = value.toLongLong();
        else if (line.startsWith(QLatin1String("VmHWM:")))
            figures.peakResidentKb = value.toLongLong();
    }
    figures.threads = 0;
    const QStringList tasks =
        QDir(folder + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile name(folder + QStringLiteral("/task/") + task + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() != "huxJpegBands")
            ++figures.threads;
    }
    return figures;
}

//! Frame packets the server sent from now on, count at most, within the time.
int receiveFrames(StreamTestClient &client, int count, int timeoutMs)
{
    // what came meanwhile was sent before
    while (client.nextPacket(0)) { }
    QDeadlineTimer deadline(timeoutMs);
    int frames = 0;
    while (frames < count && !deadline.hasExpired()) {
        const std::unique_ptr<IPacket> packet = client.nextPacket(int(deadline.remainingTime()));
        if (packet && packet->type() == IPacket::FramePacketType)
            ++frames;
    }
    return frames;
}

//! Connections opened together, each of which may send some bytes once
//! connected: those that do run the TLS handshake first and send them
//! encrypted, the others stay silent TCP connections.
class connectionBurst
{
public:
    void open(quint16 port, int count, const QByteArray &firstBytes = QByteArray())
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            QObject::connect(socket.get(), &QAbstractSocket::connected, [this] { ++m_connected; });
            QObject::connect(socket.get(), &QSslSocket::encrypted,
                             [s = socket.get(), firstBytes] { s->write(firstBytes); });
            QObject::connect(socket.get(), &QAbstractSocket::disconnected, [this] { ++m_closed; });
            if (firstBytes.isEmpty()) {
                socket->connectToHost(QHostAddress::LocalHost, port);
            } else {
                socket->setSslConfiguration(testServerCheck().clientConfiguration());
                socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            }
            m_sockets.push_back(std::move(socket));
        }
    }
    int size() const { return int(m_sockets.size()); }
    int connected() const { return m_connected; }
    //! Connections the server closed.
    int closed() const { return m_closed; }
    void close() { m_sockets.clear(); }

private:
    std::vector<std::unique_ptr<QSslSocket>> m_sockets;
    int m_connected = 0;
    int m_closed = 0;
};

//! Idle connections that are opened again as soon as the server closes them,
//! in a thread of their own, so that their churn never holds up the test's
//! thread.
class renewedIdleConnections
{
public:
    renewedIdleConnections(quint16 port, int count)
        : m_port(port)
    {
        m_owner.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_owner, [this, count] {
            for (int i = 0; i < count; ++i)
                openOne();
        });
    }
    ~renewedIdleConnections()
    {
        // closing them renews nothing
        QMetaObject::invokeMethod(
            &m_owner,
            [this] {
                const QList<QTcpSocket *> sockets = m_owner.findChildren<QTcpSocket *>();
                for (QTcpSocket *socket : sockets)
                    socket->disconnect();
                qDeleteAll(sockets);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    Q_DISABLE_COPY(renewedIdleConnections)

    //! Connections the server closed (or refused), each replaced by a new one.
    int renewed() const { return m_renewed.loadAcquire(); }

private:
    void openOne()
    {
        auto *socket = new QTcpSocket(&m_owner);
        QObject::connect(socket, &QAbstractSocket::stateChanged,
                         [this, socket](QAbstractSocket::SocketState state) {
                             if (state != QAbstractSocket::UnconnectedState)
                                 return;
                             socket->disconnect();
                             socket->deleteLater();
                             m_renewed.ref();
                             openOne();
                         });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    const quint16 m_port;
    QThread m_thread;
    QObject m_owner; // lives in m_thread, and so do the sockets
    QAtomicInt m_renewed;
};

//! Raises this process's descriptor limit to at least count for the scope;
//! false when the hard limit does not allow it.
class descriptorLimitRaise
{
public:
    explicit descriptorLimitRaise(rlim_t count)
    {
        if (getrlimit(RLIMIT_NOFILE, &m_original) != 0)
            return;
        if (m_original.rlim_cur >= count) {
            m_raised = true;
            return;
        }
        rlimit raised = m_original;
        raised.rlim_cur = count;
        m_raised = raised.rlim_max >= count && setrlimit(RLIMIT_NOFILE, &raised) == 0;
        m_restore = m_raised;
    }
    ~descriptorLimitRaise()
    {
        if (m_restore)
            setrlimit(RLIMIT_NOFILE, &m_original);
    }
    Q_DISABLE_COPY(descriptorLimitRaise)
    bool raised() const { return m_raised; }

private:
    rlimit m_original {};
    bool m_raised = false;
    bool m_restore = false;
};

} // namespace

class tst_IncomingConnectionHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void idleConnectionsLeaveTheSessionServed();
    void newClientIsServedAmongRenewedIdleConnections();
    void oversizedFirstPacketsAreNotBuffered();

private:
    int outputLines(const QString &text);

    std::unique_ptr<huxTestProgram> m_server;
    quint16 m_port = 0;
    // the secrets the server admits (started by hand, from a file)
    QList<QByteArray> m_secrets;
    QTemporaryDir m_folder;
};

void tst_IncomingConnectionHandler::initTestCase()
{
    // The served program reads the test's settings folder: it waits for its
    // first client as long as the test runs, however long a busy machine
    // takes over the connections that are no client.
    QVERIFY(huxSettingsManager::instance()->setValue(
        huxSettings::Telvora::clientConnectTimeoutMillisec, 0));
}

void tst_IncomingConnectionHandler::init()
{
    m_port = unusedPort();
    QVERIFY(m_port);
    m_server = std::make_unique<huxTestProgram>();
    // a window that keeps changing, so that a served client keeps getting frames
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TELVORA_DEMO_ANIMATE"), QStringLiteral("1"));
    m_server->setEnvironment(environment);
    m_secrets.clear();
    for (int i = 0; i < 8; ++i)
        m_secrets.append(huxAdmissionSecret::generate());
    const QString admissionFile = m_folder.filePath(QStringLiteral("admitted"));
    QVERIFY(writeAdmissionFile(admissionFile, m_secrets));
    // the usual descriptor limit, lowered in the shell that starts the server
    QVERIFY(
        m_server->start(QStringLiteral("/bin/sh"),
                        QStringList { QStringLiteral("-c"),
                          QStringLiteral("ulimit -n %1 && exec \"$0\" \"$@\"").arg(DescriptorLimit),
                          QStringLiteral(TELVORA_SERVER_PROGRAM), QStringLiteral("--size"),
                          QStringLiteral("%1x%2").arg(ServedSize.width()).arg(ServedSize.height()),
                          QStringLiteral("--admission-file"), admissionFile,
                          QStringLiteral("--port"), QString::number(m_port) }
                            + testServerTlsArguments()));
    QVERIFY2(
        m_server->waitForLine(QRegularExpression(QStringLiteral("TELVORA_SERVER_IS_READY")), 30000)
            .hasMatch(),
        qPrintable(m_server->output()));
}

void tst_IncomingConnectionHandler::cleanup()
{
    if (QTest::currentTestFailed())
        qWarning().noquote() << "Server output:\n" << m_server->output().right(4000);
    m_server.reset();
}

int tst_IncomingConnectionHandler::outputLines(const QString &text)
{
    // a pattern that never matches: only reads what came
    m_server->waitForLine(QRegularExpression(QStringLiteral("(?!)")), 0);
    return m_server->output().count(text);
}

void tst_IncomingConnectionHandler::idleConnectionsLeaveTheSessionServed()
{
    const qint64 pid = m_server->process().processId();
    StreamTestClient client(m_port, QUuid::createUuid(), IPacket::VideoStreamType);
    client.setTlsPeerCheck(testServerCheck());
    client.setAdmissionSecret(m_secrets.at(0));
    QVERIFY(client.open());
    QCOMPARE(receiveFrames(client, 3, 30000), 3);
    const processFigures start = figuresOf(pid);

    // In waves the server's listen queue can take: everything beyond the
    // connections waiting for their header is closed at once.
    connectionBurst idle;
    constexpr int Wave = 35;
    while (idle.size() < 700) {
        idle.open(m_port, Wave);
        QTRY_VERIFY2_WITH_TIMEOUT(idle.closed() >= idle.size() - ConnectionsAwaitingHeader,
                                  qPrintable(QStringLiteral("%1 of %2 connected, %3 closed")
                                                 .arg(idle.connected())
                                                 .arg(idle.size())
                                                 .arg(idle.closed())),
                                  10000);
    }
    const int refused = idle.closed();
    const int held = idle.size() - refused;
    const processFigures attacked = figuresOf(pid);
    QCOMPARE(receiveFrames(client, 5, 20000), 5);
    QCOMPARE(outputLines(QStringLiteral("connections are waiting for their header")), 1);

    idle.close();
    QTRY_VERIFY_WITH_TIMEOUT(figuresOf(pid).descriptors == start.descriptors
                                 && figuresOf(pid).threads == start.threads,
                             20000);
    QCOMPARE(receiveFrames(client, 5, 20000), 5);
    QCOMPARE(m_server->process().state(), QProcess::Running);

    qInfo("700 idle connections: %d held, %d closed at once; descriptors %d -> %d -> %d, "
          "threads %d -> %d -> %d",
          held, refused, start.descriptors, attacked.descriptors, figuresOf(pid).descriptors,
          start.threads, attacked.threads, figuresOf(pid).threads);
    QVERIFY(held <= ConnectionsAwaitingHeader);
    QVERIFY(attacked.descriptors <= start.descriptors + 2 * ConnectionsAwaitingHeader + 4);
}

void tst_IncomingConnectionHandler::newClientIsServedAmongRenewedIdleConnections()
{
    constexpr int IdleCount = 700;
    // A client among idle peers, which sends its header as soon as it is
    // connected, is served at once: the server closes the idle connection
    // that waited longest to make its room. That takes a second or two; the
    // deadline leaves room for a busy machine, where the kernel repeats a
    // connection request that the full listen queue dropped after 1, 3, 7
    // and 15 s.
    constexpr int ServedWithinMs = 30000;
    constexpr int Clients = 3;
    const descriptorLimitRaise limit(IdleCount + 300);
    if (!limit.raised())
        QSKIP("the descriptor limit does not allow 700 connections in this process");

    // The session's first client stays throughout: the clients below come one
    // after another, and the session must not end between them.
    StreamTestClient sharing(m_port, QUuid::createUuid(), IPacket::InputStreamType);
    sharing.setTlsPeerCheck(testServerCheck());
    sharing.setAdmissionSecret(m_secrets.at(0));
    QVERIFY(sharing.open());
    // its study request arrives once it is served
    StudyPacket study;
    study.setStudyInstanceUID("1.2.3");
    QVERIFY(sharing.send(study));
    QVERIFY(
        m_server->waitForLine(QRegularExpression(QStringLiteral("Client asks for a study")), 20000)
            .hasMatch());

    renewedIdleConnections idle(m_port, IdleCount);
    // all of them arrived: most are closed and opened again, over and over
    QTRY_VERIFY_WITH_TIMEOUT(idle.renewed() >= 2 * IdleCount, 60000);
    for (int i = 0; i < Clients; ++i) {
        const int renewedBefore = idle.renewed();
        QElapsedTimer served;
        served.start();
        StreamTestClient client(m_port, QUuid::createUuid(), IPacket::VideoStreamType);
        client.setTlsPeerCheck(testServerCheck());
        client.setAdmissionSecret(m_secrets.at(1 + i));
        // the connection itself may wait for the kernel's repeated requests
        QVERIFY(client.open(ServedWithinMs));
        QCOMPARE(receiveFrames(client, 1, ServedWithinMs), 1);
        qInfo("client %d served after %lld ms, while %d idle connections were renewed", i + 1,
              served.elapsed(), idle.renewed() - renewedBefore);
        QVERIFY(idle.renewed() > renewedBefore);
    }
    QCOMPARE(m_server->process().state(), QProcess::Running);
    QVERIFY(!m_server->output().contains(QStringLiteral("ending the session")));
}

void tst_IncomingConnectionHandler::oversizedFirstPacketsAreNotBuffered()
{
    const qint64 pid = m_server->process().processId();
    // a header packet announcing ten million bytes, and two of them sent
    QByteArray firstPacket(IPacket::HeaderSizeInBytes, '\0');
    firstPacket[0] = char(IPacket::HeaderPacketType);
    qToLittleEndian<qint32>(IPacket::MaxPacketSizeInBytes, firstPacket.data() + 1);
    firstPacket.append(QByteArray(2 * 1024 * 1024, 'x'));

    const processFigures start = figuresOf(pid);
    constexpr int Waves = 5;
    constexpr int PerWave = 20; // within the connections that may wait for their header
    qint64 highestResidentKb = start.residentKb;
    for (int wave = 0; wave < Waves; ++wave) {
        connectionBurst burst;
        burst.open(m_port, PerWave, firstPacket);
        // well before the header's 30 s are out
        QTRY_COMPARE_WITH_TIMEOUT(burst.closed(), PerWave, 15000);
        highestResidentKb = qMax(highestResidentKb, figuresOf(pid).residentKb);
    }
    // every connection was closed after its warning was decided: one peer's
    // first five are told in full, the rest are counted for a line a minute
    QTRY_COMPARE_WITH_TIMEOUT(outputLines(QStringLiteral("(announces 10000000 bytes)")), 5, 10000);

    const processFigures end = figuresOf(pid);
    qInfo("100 first packets of 10 MB: resident %lld kB -> %lld kB (highest seen %lld kB), "
          "peak %lld kB -> %lld kB",
          start.residentKb, end.residentKb, highestResidentKb, start.peakResidentKb,
          end.peakResidentKb);
    // Buffering what was announced would take 20 x 10 MB a wave, what was sent
    // 20 x 2 MB; a TLS connection's handshake holds its buffers (64 KiB each
    // way) and state meanwhile, a fixed cost of some hundred kB for each of
    // the wave's connections.
    constexpr qint64 FewMegabytesKb = 4 * 1024 + PerWave * 512;
    QVERIFY(highestResidentKb - start.residentKb < FewMegabytesKb);
    QVERIFY(end.peakResidentKb - start.peakResidentKb < FewMegabytesKb);
    QCOMPARE(m_server->process().state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_IncomingConnectionHandler)
#include "tst_IncomingConnectionHandler.moc"
