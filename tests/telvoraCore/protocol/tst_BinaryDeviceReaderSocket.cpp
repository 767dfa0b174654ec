#include "protocolTestSupport.h"

#include "BinaryDeviceReader.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace protocolTestSupport;

namespace {

constexpr int ConnectTimeoutMs = 5000;

// A peer on its own thread that connects, writes its chunks with a pause
// between them and stays connected until the other side closes.
class TricklingPeer
{
public:
    TricklingPeer(quint16 port, const QList<QByteArray> &chunks, int pauseMs)
        : m_thread(QThread::create([port, chunks, pauseMs] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(ConnectTimeoutMs))
                return;
            for (int i = 0; i < chunks.size(); ++i) {
                if (i > 0)
                    QThread::msleep(ulong(pauseMs));
                socket.write(chunks.at(i));
                socket.waitForBytesWritten(ConnectTimeoutMs);
            }
            socket.waitForDisconnected(30000);
        }))
    {
        m_thread->start();
    }
    ~TricklingPeer() { m_thread->wait(); }

private:
    QScopedPointer<QThread> m_thread;
};

QList<QByteArray> splitInto(const QByteArray &bytes, const QList<int> &cuts)
{
    QList<QByteArray> chunks;
    int start = 0;
    for (int cut : cuts) {
        chunks.append(bytes.mid(start, cut - start));
        start = cut;
    }
    chunks.append(bytes.mid(start));
    return chunks;
}

} // namespace

// BinaryDeviceReader and the packets it reads on sockets whose bytes come late.
class tst_BinaryDeviceReaderSocket : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readerWaitsForLateBytes_data();
    void readerWaitsForLateBytes();
    void readerGivesUpWhenNothingMoreArrives();
    void readerWithoutWaitingFailsAtOnce();
    void packetIsCollectedAcrossLateChunks_data();
    void packetIsCollectedAcrossLateChunks();
    void streamResynchronisesAfterCorruptBytes_data();
    void streamResynchronisesAfterCorruptBytes();
    void streamOfEveryPacketKind();

private:
    // accepts the connection of a peer started by the test
    QTcpSocket *acceptPeer();
    // a connected pair on this thread: m_sender writes, m_receiver reads
    void connectPair();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_receiver;
    QScopedPointer<QTcpSocket> m_sender;
};

void tst_BinaryDeviceReaderSocket::init()
{
    QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
}

void tst_BinaryDeviceReaderSocket::cleanup()
{
    if (m_sender)
        m_sender->abort();
    m_sender.reset();
    if (m_receiver)
        m_receiver->abort();
    delete m_receiver;
    m_server.close();
}

QTcpSocket *tst_BinaryDeviceReaderSocket::acceptPeer()
{
    if (!m_server.waitForNewConnection(ConnectTimeoutMs))
        return nullptr;
    m_receiver = m_server.nextPendingConnection();
    return m_receiver;
}

void tst_BinaryDeviceReaderSocket::connectPair()
{
    m_sender.reset(new QTcpSocket);
    m_sender->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    QVERIFY(acceptPeer());
    QVERIFY(m_sender->waitForConnected(ConnectTimeoutMs));
}

void tst_BinaryDeviceReaderSocket::readerWaitsForLateBytes_data()
{
    QTest::addColumn<QList<int>>("cuts");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("timeoutMs");

    QTest::newRow("two halves") << QList<int> { 8 } << 200 << 30000;
    // each wait has its own time-out: the whole read may take longer
    QTest::newRow("four trickled pieces") << QList<int> { 4, 8, 12 } << 300 << 600;
}

void tst_BinaryDeviceReaderSocket::readerWaitsForLateBytes()
{
    QFETCH(QList<int>, cuts);
    QFETCH(int, pauseMs);
    QFETCH(int, timeoutMs);
    const QByteArray bytes = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

    TricklingPeer peer(m_server.serverPort(), splitInto(bytes, cuts), pauseMs);
    QTcpSocket *socket = acceptPeer();
    QVERIFY(socket);

    BinaryDeviceReader reader(socket, -1, timeoutMs);
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    QCOMPARE(reader.readBytes(16, &ok).toHex(), bytes.toHex());
    QVERIFY(ok);
    QVERIFY(clock.elapsed() >= cuts.size() * pauseMs / 2);
    socket->disconnectFromHost();
}

void tst_BinaryDeviceReaderSocket::readerGivesUpWhenNothingMoreArrives()
{
    TricklingPeer peer(m_server.serverPort(), { QByteArray::fromHex("3412") }, 0);
    QTcpSocket *socket = acceptPeer();
    QVERIFY(socket);

    BinaryDeviceReader reader(socket, -1, 200);
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    QCOMPARE(reader.readInt(&ok), 0x1234);
    QVERIFY(!ok);
    QVERIFY(clock.elapsed() >= 150);
    socket->disconnectFromHost();
}

void tst_BinaryDeviceReaderSocket::readerWithoutWaitingFailsAtOnce()
{
    connectPair();
    m_sender->write(QByteArray::fromHex("3412"));
    QTRY_COMPARE(m_receiver->bytesAvailable(), qint64(2));

    BinaryDeviceReader reader(m_receiver, -1, -1);
    bool ok = true;
    QCOMPARE(reader.readInt(&ok), 0x1234);
    QVERIFY(!ok);
    QCOMPARE(m_receiver->bytesAvailable(), qint64(0));
}

void tst_BinaryDeviceReaderSocket::packetIsCollectedAcrossLateChunks_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QList<int>>("cuts");
    QTest::newRow("header split inside the packet header")
        << QByteArray("header_input_v125") << QList<int> { 5, 13, 30, 60 };
    QTest::newRow("frame split inside its data")
        << QByteArray("frame_jpeg_start") << QList<int> { 12, 31, 500 };
    QTest::newRow("touch split between points")
        << QByteArray("touch_update_3_points") << QList<int> { 19, 39 };
}

void tst_BinaryDeviceReaderSocket::packetIsCollectedAcrossLateChunks()
{
    QFETCH(QByteArray, name);
    QFETCH(QList<int>, cuts);
    const QByteArray golden = goldenVector(name);

    TricklingPeer peer(m_server.serverPort(), splitInto(golden, cuts), 150);
    QTcpSocket *socket = acceptPeer();
    QVERIFY(socket);

    // poll as the server's connection thread does
    IPacketSharedPointer packet;
    int incompleteTries = 0;
    QElapsedTimer clock;
    clock.start();
    while (!packet && clock.elapsed() < 10000) {
        const qint64 buffered = socket->bytesAvailable();
        packet.reset(IPacket::createPacket(socket, IPacket::NewestStreamVersion));
        if (!packet) {
            // an incomplete packet stays in the socket's buffer
            QCOMPARE(socket->bytesAvailable(), buffered);
            if (buffered > 0)
                ++incompleteTries;
            socket->waitForReadyRead(20);
        }
    }
    QVERIFY(packet);
    QVERIFY(incompleteTries >= cuts.size());
    QCOMPARE(writtenBytes(*packet, IPacket::NewestStreamVersion).toHex(), golden.toHex());
    QCOMPARE(socket->bytesAvailable(), qint64(0));
    socket->disconnectFromHost();
}

void tst_BinaryDeviceReaderSocket::streamResynchronisesAfterCorruptBytes_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::newRow("unknown type") << QByteArray(20, '\xee');
    QTest::newRow("size too large") << QByteArray::fromHex("03ffffff7f") + QByteArray(30, 'x');
    QTest::newRow("size below the header") << QByteArray::fromHex("0205000000") + QByteArray(8, 0);
}

void tst_BinaryDeviceReaderSocket::streamResynchronisesAfterCorruptBytes()
{
    QFETCH(QByteArray, garbage);
    connectPair();

    m_sender->write(garbage);
    QTRY_COMPARE(m_receiver->bytesAvailable(), qint64(garbage.size()));
    QTest::ignoreMessage(QtWarningMsg, "Packet stream corrupted");
    QVERIFY(!IPacket::createPacket(m_receiver, -1));
    QCOMPARE(m_receiver->bytesAvailable(), qint64(0));

    const QByteArray valid = goldenVector("ping_keyframe_request");
    m_sender->write(valid);
    QTRY_COMPARE(m_receiver->bytesAvailable(), qint64(valid.size()));
    const IPacketSharedPointer packet(IPacket::createPacket(m_receiver, -1));
    QVERIFY(packet);
    QCOMPARE(writtenBytes(*packet, -1).toHex(), valid.toHex());
}

void tst_BinaryDeviceReaderSocket::streamOfEveryPacketKind()
{
    QByteArray stream;
    QList<QByteArray> expected;
    const QList<SamplePacket> samples = samplePackets();
    for (const SamplePacket &sample : samples) {
        if (sample.streamVersion != IPacket::NewestStreamVersion)
            continue;
        expected.append(goldenVector(sample.name));
        stream += expected.last();
    }

    connectPair();
    m_sender->write(stream);
    QTRY_COMPARE(m_receiver->bytesAvailable(), qint64(stream.size()));

    QList<QByteArray> received;
    while (IPacket *packet = IPacket::createPacket(m_receiver, -1)) {
        received.append(writtenBytes(*packet, -1));
        delete packet;
    }
    QCOMPARE(received, expected);
    QCOMPARE(m_receiver->bytesAvailable(), qint64(0));
}

QTEST_MAIN(tst_BinaryDeviceReaderSocket)
#include "tst_BinaryDeviceReaderSocket.moc"
