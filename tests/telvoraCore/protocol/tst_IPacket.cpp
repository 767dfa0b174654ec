#include "protocolTestSupport.h"

#include "FramePacket.h"
#include "GesturePacket.h"
#include "HeaderPacket.h"
#include "MousePacket.h"
#include "StudyPacket.h"
#include "TouchPacket.h"
#include "ViewerPacket.h"
#include "WheelPacket.h"
#include "WindowPacket.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>

using namespace protocolTestSupport;

namespace {

QByteArray packetHeader(quint8 type, qint32 totalSize, qint64 timestamp = 0)
{
    QByteArray bytes(IPacket::HeaderSizeInBytes, Qt::Uninitialized);
    bytes[0] = char(type);
    qToLittleEndian<qint32>(totalSize, bytes.data() + 1);
    qToLittleEndian<qint64>(timestamp, bytes.data() + 5);
    return bytes;
}

QByteArray le32(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

// Parses packets from bytes until the parser stops consuming; returns the parsed packets and
// leaves in *unread what the device still holds.
QList<IPacketSharedPointer> parseAll(const QByteArray &bytes, int streamVersion, qint64 *unread)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QList<IPacketSharedPointer> packets;
    // a dropped packet also gives null: go on while the parser consumes bytes
    qint64 before;
    do {
        before = buffer.bytesAvailable();
        if (IPacket *packet = IPacket::createPacket(&buffer, streamVersion))
            packets.append(IPacketSharedPointer(packet));
    } while (buffer.bytesAvailable() > 0 && buffer.bytesAvailable() < before);
    *unread = buffer.bytesAvailable();
    return packets;
}

} // namespace

class PacketSender : public QObject
{
    Q_OBJECT
signals:
    void packetReady(IPacketSharedPointer packet);
};

class tst_IPacket : public QObject
{
    Q_OBJECT

private slots:
    void matchesGoldenBytes_data();
    void matchesGoldenBytes();
    void roundTripIsByteIdentical_data();
    void roundTripIsByteIdentical();
    void headerPacketAcrossVersions_data();
    void headerPacketAcrossVersions();
    void newPacketDefaults();
    void incompletePacketIsLeftBuffered_data();
    void incompletePacketIsLeftBuffered();
    void headerOnlyPacketIsDropped_data();
    void headerOnlyPacketIsDropped();
    void corruptHeaderDropsEverythingBuffered_data();
    void corruptHeaderDropsEverythingBuffered();
    void longerBodyIsSkipped();
    void viewerPacketBodySizes_data();
    void viewerPacketBodySizes();
    void viewerNameAcrossVersions_data();
    void viewerNameAcrossVersions();
    void badLengthIsRefused_data();
    void badLengthIsRefused();
    void frameFlags();
    void touchPointCountLimit();
    void oversizedFrameIsNotWritten();
    void mapPositions_data();
    void mapPositions();
    void wrongEventTypeIsLoggedNotRefused();
    void travelsThroughQueuedConnection();
};

void tst_IPacket::matchesGoldenBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    const QList<SamplePacket> samples = samplePackets();
    for (const SamplePacket &sample : samples)
        QTest::newRow(sample.name.constData()) << sample.name;
}

void tst_IPacket::matchesGoldenBytes()
{
    QFETCH(QByteArray, name);
    const SamplePacket sample = samplePacket(name);
    const QByteArray golden = goldenVector(name);

    QCOMPARE(writtenBytes(*sample.packet, sample.streamVersion).toHex(), golden.toHex());
    QCOMPARE(sample.packet->packetSizeInBytes(sample.streamVersion), golden.size());

    // and the golden bytes parse into a packet that writes them again
    qint64 consumed = 0;
    const IPacketSharedPointer parsed = parse(golden, sample.streamVersion, &consumed);
    QVERIFY(parsed);
    QCOMPARE(consumed, qint64(golden.size()));
    QCOMPARE(parsed->type(), int(quint8(golden.at(0))));
    QCOMPARE(writtenBytes(*parsed, sample.streamVersion).toHex(), golden.toHex());
}

void tst_IPacket::roundTripIsByteIdentical_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("streamVersion");
    const QList<SamplePacket> samples = samplePackets();
    for (int version : { IPacket::LegacyStreamVersion, IPacket::NewestStreamVersion,
                         IPacket::UseNewestStreamVersion }) {
        for (const SamplePacket &sample : samples)
            QTest::addRow("%s at %d", sample.name.constData(), version) << sample.name << version;
    }
}

void tst_IPacket::roundTripIsByteIdentical()
{
    QFETCH(QByteArray, name);
    QFETCH(int, streamVersion);
    const IPacketSharedPointer packet = samplePacket(name).packet;

    const QByteArray written = writtenBytes(*packet, streamVersion);
    QCOMPARE(written.size(), packet->packetSizeInBytes(streamVersion));

    qint64 consumed = 0;
    const IPacketSharedPointer parsed = parse(written, streamVersion, &consumed);
    QVERIFY(parsed);
    QCOMPARE(consumed, qint64(written.size()));
    QCOMPARE(parsed->type(), packet->type());
    QCOMPARE(parsed->timestamp(), packet->timestamp());
    QCOMPARE(writtenBytes(*parsed, streamVersion).toHex(), written.toHex());
}

void tst_IPacket::headerPacketAcrossVersions_data()
{
    QTest::addColumn<int>("writtenAt");
    QTest::addColumn<int>("versionField");
    QTest::addColumn<int>("readAt");
    QTest::addColumn<int>("expectedSize");
    QTest::addColumn<int>("expectedVersion");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("expectedSecret");

    const QByteArray secret(32, '\x5a');
    const QByteArray none;
    QTest::newRow("legacy header read by the server")
        << 123 << -1 << 125 << 40 << 123 << secret << none;
    QTest::newRow("header of 124 read by the server")
        << 124 << 124 << 125 << 44 << 124 << secret << none;
    QTest::newRow("header naming 125 with its secret")
        << 125 << 125 << 125 << 76 << 125 << secret << secret;
    QTest::newRow("header of the system's client") << 125 << -1 << 125 << 76 << -1 << secret
                                                   << secret;
    QTest::newRow("no secret is 32 zero bytes")
        << 125 << -1 << 125 << 76 << -1 << none << QByteArray(32, '\0');
    QTest::newRow("a secret of another size is 32 zero bytes")
        << 125 << -1 << 125 << 76 << -1 << QByteArray(31, 'x') << QByteArray(32, '\0');
    QTest::newRow("124 header read at legacy version")
        << 124 << 124 << 123 << 44 << 123 << secret << none;
}

void tst_IPacket::headerPacketAcrossVersions()
{
    QFETCH(int, writtenAt);
    QFETCH(int, versionField);
    QFETCH(int, readAt);
    QFETCH(int, expectedSize);
    QFETCH(int, expectedVersion);
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, expectedSecret);

    HeaderPacket header;
    header.setStreamVersion(versionField);
    header.setAdmissionSecret(secret);
    const QByteArray written = writtenBytes(header, writtenAt);
    QCOMPARE(written.size(), expectedSize);

    if (readAt < writtenAt)
        QTest::ignoreMessage(QtWarningMsg, "Packet size mismatch 9 4");
    qint64 consumed = 0;
    const auto parsed = parse(written, readAt, &consumed).dynamicCast<HeaderPacket>();
    QVERIFY(parsed);
    QCOMPARE(consumed, qint64(expectedSize));
    QCOMPARE(parsed->streamVersion(), expectedVersion);
    QCOMPARE(parsed->admissionSecret(), expectedSecret);
}

void tst_IPacket::newPacketDefaults()
{
    const HeaderPacket header;
    QCOMPARE(int(header.streamType()), 0);
    QVERIFY(header.clientUuid().isNull());
    QCOMPARE(header.maxFrameRate(), 30);
    QCOMPARE(header.initialBandwidth(), 6000);
    QCOMPARE(header.isFixedFrameRate(), false);
    QCOMPARE(header.isFixedBandwidth(), false);
    QCOMPARE(header.streamVersion(), -1);

    // the invalid size of a new window packet does not survive the 16-bit fields
    const WindowPacket window;
    QCOMPARE(window.windowSize(), QSize(-1, -1));
    const auto parsed = parse(writtenBytes(window, -1), -1).dynamicCast<WindowPacket>();
    QVERIFY(parsed);
    QCOMPARE(parsed->windowSize(), QSize(65535, 65535));
}

void tst_IPacket::incompletePacketIsLeftBuffered_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header = goldenVector("header_new_v124");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("12 bytes") << header.left(12);
    QTest::newRow("44-byte header, 40 buffered") << header.left(40);
    QTest::newRow("frame without its last byte") << goldenVector("frame_jpeg_start").chopped(1);
}

void tst_IPacket::incompletePacketIsLeftBuffered()
{
    QFETCH(QByteArray, bytes);
    qint64 consumed = -1;
    QVERIFY(!parse(bytes, -1, &consumed));
    QCOMPARE(consumed, qint64(0));
}

void tst_IPacket::headerOnlyPacketIsDropped_data()
{
    QTest::addColumn<int>("type");
    for (int type = IPacket::KeyboardPacketType; type <= IPacket::ViewerPacketType; ++type)
        QTest::addRow("type %d", type) << type;
}

void tst_IPacket::headerOnlyPacketIsDropped()
{
    QFETCH(int, type);
    const QByteArray next = goldenVector("quit_master_left");

    QTest::ignoreMessage(QtWarningMsg, "Attempt to read past end of buffer");
    QTest::ignoreMessage(QtWarningMsg, "Could not de-serialize packet");
    qint64 unread = -1;
    const auto packets = parseAll(packetHeader(quint8(type), 13) + next, -1, &unread);

    // the empty packet is dropped and the stream stays aligned on the next one
    QCOMPARE(packets.size(), 1);
    QCOMPARE(packets.first()->type(), int(IPacket::QuitPacketType));
    QCOMPARE(unread, qint64(0));
}

void tst_IPacket::corruptHeaderDropsEverythingBuffered_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("type 0") << packetHeader(0, 17);
    QTest::newRow("type 14") << packetHeader(14, 17);
    QTest::newRow("type 255") << packetHeader(255, 17);
    QTest::newRow("size 12") << packetHeader(IPacket::WindowPacketType, 12);
    QTest::newRow("size -1") << packetHeader(IPacket::WindowPacketType, -1);
    QTest::newRow("size 10000001") << packetHeader(IPacket::FramePacketType, 10000001);
}

void tst_IPacket::corruptHeaderDropsEverythingBuffered()
{
    QFETCH(QByteArray, header);
    QByteArray bytes = header + QByteArray(4, '\xff') + goldenVector("window_1920x1080");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    QTest::ignoreMessage(QtWarningMsg, "Packet stream corrupted");
    QVERIFY(!IPacket::createPacket(&buffer, -1));
    QCOMPARE(buffer.bytesAvailable(), qint64(0));
}

void tst_IPacket::longerBodyIsSkipped()
{
    // a mouse packet from a sender whose body is 4 bytes longer
    const QByteArray mouse = goldenVector("mouse_press");
    QByteArray longer = packetHeader(IPacket::MousePacketType, 25, 1000)
        + mouse.mid(IPacket::HeaderSizeInBytes) + QByteArray("\x01\x02\x03\x04", 4);

    QTest::ignoreMessage(QtWarningMsg, "Packet size mismatch 2 4");
    qint64 unread = -1;
    const auto packets = parseAll(longer + goldenVector("cursor_change"), -1, &unread);
    QCOMPARE(packets.size(), 2);
    QCOMPARE(writtenBytes(*packets.at(0), -1).toHex(), mouse.toHex());
    QCOMPARE(writtenBytes(*packets.at(1), -1).toHex(), goldenVector("cursor_change").toHex());
    QCOMPARE(unread, qint64(0));
}

void tst_IPacket::viewerPacketBodySizes_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("taken");

    const QByteArray body = goldenVector("viewer_joined_3").mid(IPacket::HeaderSizeInBytes);
    QTest::newRow("count missing")
        << packetHeader(IPacket::ViewerPacketType, 15) + body.left(2)
        << QStringList { "Attempt to read past end of buffer", "Could not de-serialize packet" }
        << false;
    QTest::newRow("one byte of the count")
        << packetHeader(IPacket::ViewerPacketType, 16) + body.left(3)
        << QStringList { "Could not de-serialize packet" } << false;
    QTest::newRow("longer body of a newer server")
        << packetHeader(IPacket::ViewerPacketType, 21) + body + QByteArray(4, '\x7f')
        << QStringList { "Packet size mismatch 13 4" } << true;
}

// The viewer packet's fields fill 4 bytes: a shorter body is dropped, a longer
// one is read as far as it is known, and either way the stream stays aligned.
void tst_IPacket::viewerPacketBodySizes()
{
    QFETCH(QByteArray, packet);
    QFETCH(QStringList, warnings);
    QFETCH(bool, taken);

    for (const QString &warning : qAsConst(warnings))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    qint64 unread = -1;
    const auto packets = parseAll(packet + goldenVector("quit_session_full"),
                                  IPacket::AdmissionStreamVersion, &unread);
    QCOMPARE(unread, qint64(0));
    QCOMPARE(packets.size(), taken ? 2 : 1);
    QCOMPARE(packets.constLast()->type(), int(IPacket::QuitPacketType));
    if (taken) {
        const auto viewer = packets.first().dynamicCast<ViewerPacket>();
        QVERIFY(viewer);
        QCOMPARE(int(viewer->change()), int(ViewerPacket::ViewerJoined));
        QCOMPARE(int(viewer->viewerCount()), 3);
    }
}

void tst_IPacket::viewerNameAcrossVersions_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("readVersion");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("userName");

    const QByteArray named = goldenVector("viewer_joined_named_v126");
    const QByteArray fields = named.mid(IPacket::HeaderSizeInBytes, 4);
    const int v125 = IPacket::AdmissionStreamVersion;
    const int v126 = IPacket::ViewerNameStreamVersion;
    const QString zoe = QStringLiteral("Zo\u00eb Doe");
    QTest::newRow("named at 126") << named << v126 << QStringList() << true << zoe;
    // a reader of 125 knows the change and the count, and skips the name
    QTest::newRow("named, read at 125")
        << named << v125 << QStringList { "Packet size mismatch 13 12" } << true << QString();
    // a server of 125 sends no name; a reader of 126 takes the packet without one
    QTest::newRow("a 125 packet read at 126")
        << goldenVector("viewer_joined_3") << v126 << QStringList() << true << QString();
    QTest::newRow("a name longer than its field")
        << packetHeader(IPacket::ViewerPacketType, 24) + fields + le32(9) + QByteArray("Zoe")
        << v126 << QStringList { "Could not de-serialize packet" } << false << QString();
    QTest::newRow("a name longer than the limit")
        << packetHeader(IPacket::ViewerPacketType, 21 + 1025) + fields + le32(1025)
            + QByteArray(1025, 'z')
        << v126 << QStringList { "Could not de-serialize packet" } << false << QString();
    QTest::newRow("a negative name length")
        << packetHeader(IPacket::ViewerPacketType, 21) + fields + le32(-1) << v126
        << QStringList { "Could not de-serialize packet" } << false << QString();
}

// From version 126 on the viewer packet names the viewer's user; readers of
// either version take the other's packets, and a bad length drops the packet
// without losing the stream.
void tst_IPacket::viewerNameAcrossVersions()
{
    QFETCH(QByteArray, packet);
    QFETCH(int, readVersion);
    QFETCH(QStringList, warnings);
    QFETCH(bool, taken);
    QFETCH(QString, userName);

    for (const QString &warning : qAsConst(warnings))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    qint64 unread = -1;
    const auto packets = parseAll(packet + goldenVector("quit_session_full"), readVersion, &unread);
    QCOMPARE(unread, qint64(0));
    QCOMPARE(packets.size(), taken ? 2 : 1);
    QCOMPARE(packets.constLast()->type(), int(IPacket::QuitPacketType));
    if (taken) {
        const auto viewer = packets.first().dynamicCast<ViewerPacket>();
        QVERIFY(viewer);
        QCOMPARE(viewer->userName(), userName);
    }

    // written at 125 a named packet is the 125 packet: no name, 17 bytes
    ViewerPacket named;
    named.setChange(ViewerPacket::ViewerJoined);
    named.setViewerCount(3);
    named.setUserName(QStringLiteral("jdoe"));
    QCOMPARE(writtenBytes(named, IPacket::AdmissionStreamVersion).toHex(),
             goldenVector("viewer_joined_3").toHex());
    // a name beyond the limit is not written at all
    named.setUserName(QString(ViewerPacket::MaxUserNameBytes + 1, QLatin1Char('z')));
    QCOMPARE(named.packetSizeInBytes(IPacket::ViewerNameStreamVersion), -1);
}

void tst_IPacket::badLengthIsRefused_data()
{
    QTest::addColumn<QByteArray>("packet");
    const QByteArray frameFields = QByteArray(14, '\0'); // intra, flags, sizes, id
    QTest::newRow("frame length -1") << packetHeader(IPacket::FramePacketType, 41) + le32(-1)
            + frameFields + QByteArray(10, 'x');
    QTest::newRow("frame length beyond the packet") << packetHeader(IPacket::FramePacketType, 41)
            + le32(11) + frameFields + QByteArray(10, 'x');
    QTest::newRow("frame length 2^31-1")
        << packetHeader(IPacket::FramePacketType, 31) + le32(0x7fffffff) + frameFields;
    QTest::newRow("study length -5")
        << packetHeader(IPacket::StudyPacketType, 22) + le32(-5) + QByteArray("1.2.3");
    QTest::newRow("study length beyond the packet")
        << packetHeader(IPacket::StudyPacketType, 22) + le32(6) + QByteArray("1.2.3");
}

void tst_IPacket::badLengthIsRefused()
{
    QFETCH(QByteArray, packet);
    QTest::ignoreMessage(QtWarningMsg, "Could not de-serialize packet");
    qint64 unread = -1;
    const auto packets = parseAll(packet + goldenVector("ping_server"), -1, &unread);
    QCOMPARE(packets.size(), 1);
    QCOMPARE(packets.first()->type(), int(IPacket::PingPacketType));
    QCOMPARE(unread, qint64(0));
}

void tst_IPacket::frameFlags()
{
    FramePacket frame;
    frame.setIsStartFrame(true);
    frame.setEncoding(FramePacket::JpegEncoding);
    QCOMPARE(frame.encoding(), FramePacket::JpegEncoding);
    QVERIFY(frame.isStartFrame());

    frame.setIsStartFrame(false);
    QCOMPARE(frame.encoding(), FramePacket::JpegEncoding);
    frame.setIsStartFrame(true);
    frame.setEncoding(FramePacket::DefaultEncoding);
    QVERIFY(frame.isStartFrame());

    frame.setFrameSize(QSize(65536 + 640, 480));
    QCOMPARE(frame.frameSize(), QSize(640, 480));
}

void tst_IPacket::touchPointCountLimit()
{
    QList<QTouchEvent::TouchPoint> points;
    for (int i = 0; i < TouchPacket::MaxTouchPointCount; ++i)
        points.append(QTouchEvent::TouchPoint(i));
    TouchPacket largest(points, TouchPacket::TouchUpdateType);

    const QByteArray written = writtenBytes(largest, -1);
    QCOMPARE(written.size(), 19 + 20 * TouchPacket::MaxTouchPointCount);
    const auto parsed = parse(written, -1).dynamicCast<TouchPacket>();
    QVERIFY(parsed);
    QCOMPARE(parsed->touchPoints().size(), TouchPacket::MaxTouchPointCount);

    // one point more does not fit the 16-bit count: nothing at all is written
    points.append(QTouchEvent::TouchPoint(TouchPacket::MaxTouchPointCount));
    TouchPacket tooLarge(points, TouchPacket::TouchUpdateType);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Packet cannot be sent"));
    QVERIFY(!tooLarge.writePacket(&buffer, -1));
    QVERIFY(bytes.isEmpty());
}

void tst_IPacket::oversizedFrameIsNotWritten()
{
    // receivers take anything above 10000000 bytes for a corrupt stream
    FramePacket frame;
    frame.setData(QByteArray(IPacket::MaxPacketSizeInBytes - 31, 'x'));
    QCOMPARE(writtenBytes(frame, -1).size(), IPacket::MaxPacketSizeInBytes);

    frame.setData(QByteArray(IPacket::MaxPacketSizeInBytes - 30, 'x'));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Packet cannot be sent"));
    QVERIFY(writtenBytes(frame, -1).isEmpty());
}

void tst_IPacket::mapPositions_data()
{
    QTest::addColumn<QRectF>("mapping");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("offset and scale")
        << QRectF(10, 20, 2, 0.5) << QPointF(100, 100) << QPoint(210, 70);
    QTest::newRow("clamped high") << QRectF(0, 0, 1000, 1000) << QPointF(100, 100)
                                  << QPoint(32767, 32767);
    QTest::newRow("clamped low") << QRectF(0, 0, 1000, 1000) << QPointF(-100, -100)
                                 << QPoint(-32768, -32768);
    QTest::newRow("truncated toward zero")
        << QRectF(0.9, -0.9, 1, 1) << QPointF(-3, 3) << QPoint(-2, 2);
    QTest::newRow("null rectangle")
        << QRectF(50, 50, 0, 0) << QPointF(100, 100) << QPoint(100, 100);
}

void tst_IPacket::mapPositions()
{
    QFETCH(QRectF, mapping);
    QFETCH(QPointF, position);
    QFETCH(QPoint, expected);

    MousePacket mouse(position, MousePacket::MouseMoveType);
    mouse.mapPositions(mapping);
    QCOMPARE(QPoint(mouse.mouseX(), mouse.mouseY()), expected);

    QTouchEvent::TouchPoint point(1);
    point.setPos(position);
    point.setLastPos(position);
    point.setStartPos(position);
    TouchPacket touch({ point }, TouchPacket::TouchBeginType);
    touch.mapPositions(mapping);
    const TouchPacket::TouchPoint &mapped = touch.touchPoints().first();
    for (const TouchPacket::Position &p : { mapped.pos, mapped.lastPos, mapped.startPos })
        QCOMPARE(QPoint(p.x, p.y), expected);

    QNativeGestureEvent nativeGesture(Qt::RotateNativeGesture, nullptr, position, position,
                                      position, 0, 0, 0);
    GesturePacket gesture(&nativeGesture);
    gesture.mapPositions(mapping);
    QCOMPARE(QPoint(gesture.posX(), gesture.posY()), expected);
    QCOMPARE(QPoint(gesture.windowPosX(), gesture.windowPosY()), expected);
    QCOMPARE(QPoint(gesture.screenPosX(), gesture.screenPosY()), expected);

    // wheel positions are never rewritten
    QWheelEvent wheelEvent(position, position, QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::ScrollUpdate, false);
    WheelPacket wheel(&wheelEvent);
    const QByteArray before = writtenBytes(wheel, -1);
    wheel.mapPositions(mapping);
    QCOMPARE(writtenBytes(wheel, -1), before);
}

void tst_IPacket::wrongEventTypeIsLoggedNotRefused()
{
    QMouseEvent enter(QEvent::Enter, QPointF(1, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QTest::ignoreMessage(QtWarningMsg, "Mouse type not handled");
    MousePacket mouse(&enter);
    QCOMPARE(QPoint(mouse.mouseX(), mouse.mouseY()), QPoint(1, 2));

    QTouchEvent touchEvent(QEvent::MouseMove);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Unknown touch event type "));
    TouchPacket touch(&touchEvent);
    QCOMPARE(int(touch.touchType()), 0);
    QCOMPARE(writtenBytes(touch, -1).size(), 19);
}

void tst_IPacket::travelsThroughQueuedConnection()
{
    QVERIFY(QMetaType::type("IPacketSharedPointer") != QMetaType::UnknownType);

    PacketSender sender;
    QThread receiverThread;
    QObject receiver;
    receiver.moveToThread(&receiverThread);
    IPacketSharedPointer received;
    QAtomicPointer<QThread> deliveredOn;
    connect(&sender, &PacketSender::packetReady, &receiver, [&](IPacketSharedPointer packet) {
        received = packet;
        deliveredOn.storeRelease(QThread::currentThread());
    });
    receiverThread.start();

    const IPacketSharedPointer sent = samplePacket("mouse_press").packet;
    emit sender.packetReady(sent);
    QTRY_VERIFY(deliveredOn.loadAcquire());
    QCOMPARE(deliveredOn.loadAcquire(), &receiverThread);
    QCOMPARE(received, sent);

    receiverThread.quit();
    QVERIFY(receiverThread.wait(5000));
}

QTEST_MAIN(tst_IPacket)
#include "tst_IPacket.moc"
