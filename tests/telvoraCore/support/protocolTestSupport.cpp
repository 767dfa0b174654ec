#include "protocolTestSupport.h"

#include "CursorPacket.h"
#include "FramePacket.h"
#include "GesturePacket.h"
#include "HeaderPacket.h"
#include "KeyboardPacket.h"
#include "MousePacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "TouchPacket.h"
#include "ViewerPacket.h"
#include "WheelPacket.h"
#include "WindowPacket.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>

namespace protocolTestSupport {

namespace {

const QUuid clientUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}");

QHash<QByteArray, QByteArray> loadVectors()
{
    QHash<QByteArray, QByteArray> vectors;
    QFile file(QStringLiteral(PACKET_VECTORS_FILE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open the golden vectors %s", PACKET_VECTORS_FILE);
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() == 2)
            vectors.insert(fields.at(0), QByteArray::fromHex(fields.at(1)));
    }
    return vectors;
}

template<typename Event> Event &stamped(Event &&event, ulong timestamp)
{
    event.setTimestamp(timestamp);
    return event;
}

IPacketSharedPointer header(IPacket::e_StreamType type, int fps, bool fixedFps, int bandwidth,
                            bool fixedBandwidth, int version, qint64 timestamp)
{
    auto packet = QSharedPointer<HeaderPacket>::create();
    packet->setStreamType(type);
    packet->setClientUuid(clientUuid);
    packet->setMaxFrameRate(fps);
    packet->setIsFixedFrameRate(fixedFps);
    packet->setInitialBandwidth(bandwidth);
    packet->setIsFixedBandwidth(fixedBandwidth);
    packet->setStreamVersion(version);
    packet->setTimestamp(timestamp);
    return packet;
}

IPacketSharedPointer window(const QSize &size, qint64 timestamp)
{
    auto packet = QSharedPointer<WindowPacket>::create();
    packet->setWindowSize(size);
    packet->setTimestamp(timestamp);
    return packet;
}

IPacketSharedPointer ping(qint64 serverTimestamp, float frameCount, float decodeTime)
{
    auto packet = QSharedPointer<PingPacket>::create();
    packet->setServerTimestamp(serverTimestamp);
    packet->setFrameCount(frameCount);
    packet->setDecodeTime(decodeTime);
    return packet;
}

IPacketSharedPointer quit(quint16 reason)
{
    auto packet = QSharedPointer<QuitPacket>::create();
    packet->setQuitReason(reason);
    return packet;
}

IPacketSharedPointer viewer(quint16 change, quint16 count, const QString &userName = QString())
{
    auto packet = QSharedPointer<ViewerPacket>::create();
    packet->setChange(change);
    packet->setViewerCount(count);
    packet->setUserName(userName);
    return packet;
}

IPacketSharedPointer cursor(unsigned short type, unsigned short action)
{
    auto packet = QSharedPointer<CursorPacket>::create();
    packet->setCursorType(type);
    packet->setActionType(action);
    return packet;
}

IPacketSharedPointer study(const QByteArray &uid)
{
    auto packet = QSharedPointer<StudyPacket>::create();
    packet->setStudyInstanceUID(uid);
    return packet;
}

IPacketSharedPointer jpegStartFrame()
{
    QByteArray data(1000, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    auto packet = QSharedPointer<FramePacket>::create();
    packet->setData(data);
    packet->setEncoding(FramePacket::JpegEncoding);
    packet->setIsStartFrame(true);
    packet->setIsIntraCoded(true);
    packet->setFrameSize(QSize(1280, 720));
    packet->setWindowSize(QSize(1366, 768));
    packet->setId(77);
    packet->setTimestamp(77);
    return packet;
}

QTouchEvent::TouchPoint touchPoint(int id, QPointF pos, QPointF lastPos, QPointF startPos,
                                   qreal pressure)
{
    QTouchEvent::TouchPoint point(id);
    point.setPos(pos);
    point.setLastPos(lastPos);
    point.setStartPos(startPos);
    point.setPressure(pressure);
    point.setState(Qt::TouchPointPressed); // replaced by the packet's state
    return point;
}

IPacketSharedPointer touchUpdate()
{
    const QList<QTouchEvent::TouchPoint> points {
        touchPoint(1, { 10.9, 0.7 }, { 9.5, -0.7 }, { 1.2, 2.9 }, 0.5),
        touchPoint(2, { -20.9, 30.1 }, { -19.5, 30.0 }, { 0, 0 }, 1.2),
        touchPoint(3, { 70000, -70000 }, { 0, 0 }, { 0, 0 }, -0.3),
    };
    return QSharedPointer<TouchPacket>::create(points, TouchPacket::TouchUpdateType);
}

} // namespace

QByteArray goldenVector(const QByteArray &name)
{
    static const QHash<QByteArray, QByteArray> vectors = loadVectors();
    const auto it = vectors.constFind(name);
    if (it == vectors.constEnd())
        qFatal("no golden vector named %s", name.constData());
    return *it;
}

QList<SamplePacket> samplePackets()
{
    const int v123 = IPacket::LegacyStreamVersion;
    const int v124 = IPacket::VersionedHeaderStreamVersion;
    const int v125 = IPacket::AdmissionStreamVersion;
    const int v126 = IPacket::ViewerNameStreamVersion;
    auto admittedInput = header(IPacket::InputStreamType, 30, false, 6000, false, 125, 0);
    QByteArray secret;
    for (char byte = 0x20; byte < 0x40; ++byte)
        secret.append(byte);
    admittedInput.staticCast<HeaderPacket>()->setAdmissionSecret(secret);
    auto admittedInput126 = header(IPacket::InputStreamType, 30, false, 6000, false, 126, 0);
    admittedInput126.staticCast<HeaderPacket>()->setAdmissionSecret(secret);
    QList<SamplePacket> samples {
        { "header_input_v126", v126, admittedInput126 },
        { "viewer_joined_named_v126", v126,
          viewer(ViewerPacket::ViewerJoined, 2, QStringLiteral("Zo\u00eb Doe")) },
        { "viewer_left_unnamed_v126", v126, viewer(ViewerPacket::ViewerLeft, 1) },
        { "header_input_v125", v125, admittedInput },
        { "header_new_v125", v125, QSharedPointer<HeaderPacket>::create() },
        { "header_new_v124", v124, QSharedPointer<HeaderPacket>::create() },
        { "header_new_v123", v123, QSharedPointer<HeaderPacket>::create() },
        { "header_input_v123", v123,
          header(IPacket::InputStreamType, 30, false, 6000, false, -1, 0) },
        { "header_video_v124", v124,
          header(IPacket::VideoStreamType, 25, true, 8000, true, 124, 1234567890123) },
        { "window_new", v124, QSharedPointer<WindowPacket>::create() },
        { "window_1920x1080", v124, window(QSize(1920, 1080), 7) },
        { "ping_keyframe_request", v124, ping(1700000000123, -1.0f, 0) },
        { "ping_server", v124, ping(1700000000456, 0, 12.5f) },
        { "quit_new", v124, QSharedPointer<QuitPacket>::create() },
        { "quit_master_left", v124, quit(QuitPacket::QuitOnMasterLeft) },
        { "quit_session_full", v124, quit(QuitPacket::QuitOnSessionFull) },
        { "cursor_new", v124, QSharedPointer<CursorPacket>::create() },
        { "cursor_change", v124, cursor(14, 1) },
        { "study_uid", v124, study("1.2.3") },
        { "study_empty", v124, QSharedPointer<StudyPacket>::create() },
        { "viewer_new", v125, QSharedPointer<ViewerPacket>::create() },
        { "viewer_joined_3", v125, viewer(ViewerPacket::ViewerJoined, 3) },
        { "viewer_left_1", v125, viewer(ViewerPacket::ViewerLeft, 1) },
        { "viewer_left_65535", v125, viewer(ViewerPacket::ViewerLeft, 65535) },
        { "frame_new", v124, QSharedPointer<FramePacket>::create() },
        { "frame_jpeg_start", v124, jpegStartFrame() },
        { "keyboard_new", v124, QSharedPointer<KeyboardPacket>::create() },
        { "keyboard_shift_a", v124,
          QSharedPointer<KeyboardPacket>::create(&stamped(
              QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A")),
              123456)) },
        { "keyboard_f1_release", v124,
          QSharedPointer<KeyboardPacket>::create(
              &stamped(QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::ControlModifier), 9)) },
        { "mouse_new", v124, QSharedPointer<MousePacket>::create() },
        { "mouse_press", v124,
          QSharedPointer<MousePacket>::create(
              &stamped(QMouseEvent(QEvent::MouseButtonPress, QPointF(-5.4, 300.6), Qt::LeftButton,
                                   Qt::LeftButton, Qt::ControlModifier),
                       1000)) },
        { "mouse_move_far", v124,
          QSharedPointer<MousePacket>::create(
              &stamped(QMouseEvent(QEvent::MouseMove, QPointF(40000, 70000), Qt::NoButton,
                                   Qt::RightButton, Qt::NoModifier),
                       1001)) },
        { "touch_new", v124, QSharedPointer<TouchPacket>::create() },
        { "touch_update_3_points", v124, touchUpdate() },
        { "wheel_new", v124, QSharedPointer<WheelPacket>::create() },
        { "wheel_scroll", v124,
          QSharedPointer<WheelPacket>::create(&stamped(
              QWheelEvent(QPointF(12.9, -7.9), QPointF(0, 0), QPoint(-3, -70000), QPoint(0, 40000),
                          Qt::RightButton, Qt::AltModifier, Qt::ScrollUpdate, false),
              5000)) },
        { "gesture_new", v124, QSharedPointer<GesturePacket>::create() },
        { "gesture_zoom", v124,
          QSharedPointer<GesturePacket>::create(&stamped(
              QNativeGestureEvent(Qt::ZoomNativeGesture, nullptr, QPointF(100.9, 50.2),
                                  QPointF(110.5, 60.5), QPointF(1110.7, -60.5), 0.25, 0, 0),
              42)) },
        { "gesture_from_wheel", v124,
          QSharedPointer<GesturePacket>::create(&stamped(
              QWheelEvent(QPointF(12.6, -7.6), QPointF(200.5, 98.5), QPoint(3, -4), QPoint(0, 0),
                          Qt::NoButton, Qt::ShiftModifier, Qt::ScrollBegin, false),
              43)) },
    };
    return samples;
}

SamplePacket samplePacket(const QByteArray &name)
{
    const QList<SamplePacket> samples = samplePackets();
    for (const SamplePacket &sample : samples) {
        if (sample.name == name)
            return sample;
    }
    qFatal("no sample packet named %s", name.constData());
}

QByteArray writtenBytes(const IPacket &packet, int streamVersion)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!packet.writePacket(&buffer, streamVersion))
        return QByteArray();
    return bytes;
}

IPacketSharedPointer parse(const QByteArray &bytes, int streamVersion, qint64 *consumed)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    IPacketSharedPointer packet(IPacket::createPacket(&buffer, streamVersion));
    if (consumed)
        *consumed = buffer.pos();
    return packet;
}

} // namespace protocolTestSupport
