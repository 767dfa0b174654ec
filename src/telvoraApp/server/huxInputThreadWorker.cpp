#include "huxInputThreadWorker.h"
#include "huxInputThreadWorker_p.h"

#include "CursorPacket.h"
#include "MousePacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "ViewerPacket.h"
#include "WindowPacket.h"
#include "huxInputReplayer_p.h"
#include "huxTcpHelper.h"
#include "telvoraAppLogging.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int QuitPacketFlushTimeoutMs = 30000;

bool isMouseMove(const IPacket &packet)
{
    return packet.type() == IPacket::MousePacketType
        && static_cast<const MousePacket &>(packet).mouseType() == MousePacket::MouseMoveType;
}

} // namespace

huxInputThreadWorkerPrivate::huxInputThreadWorkerPrivate(huxInputThreadWorker *q,
                                                         QAbstractSocket *socket,
                                                         QWidget *servedWindow)
    : q_ptr(q)
    , socket(socket)
    , streamVersion(IPacket::latestStreamVersion())
{
    if (servedWindow) {
        replayer = new huxInputReplayer(servedWindow);
        replayer->moveToThread(servedWindow->thread());
    } else {
        qCWarning(lcTelvoraApp) << "No served window: client input is not replayed";
    }
}

void huxInputThreadWorkerPrivate::replay(const IPacketSharedPointer &packet)
{
    if (!replayer)
        return;
    std::shared_ptr<huxPendingMouseMove> moveTicket;
    if (isMouseMove(*packet)) {
        moveTicket = huxPendingMouseMove::take();
        if (!moveTicket)
            return; // two moves still wait in the GUI thread
    }
    // The widget look-ups, the mapping and the posting run in the GUI thread.
    huxInputReplayer *const target = replayer;
    QMetaObject::invokeMethod(
        target, [target, packet, moveTicket] { target->replay(*packet, moveTicket); },
        Qt::QueuedConnection);
}

void huxInputThreadWorkerPrivate::dispatch(const IPacketSharedPointer &packet)
{
    Q_Q(huxInputThreadWorker);
    switch (packet->type()) {
    case IPacket::KeyboardPacketType:
    case IPacket::MousePacketType:
    case IPacket::TouchPacketType:
    case IPacket::WheelPacketType:
    case IPacket::GesturePacketType:
        replay(packet);
        emit q->inputReceived();
        break;
    case IPacket::PingPacketType: {
        const auto &ping = static_cast<const PingPacket &>(*packet);
        emit q->pingPacketReceived(ping.serverTimestamp(), ping.frameCount(), ping.decodeTime());
        break;
    }
    case IPacket::WindowPacketType:
        emit q->windowPacketReceived(static_cast<const WindowPacket &>(*packet).windowSize());
        break;
    case IPacket::StudyPacketType:
        emit q->studyPacketReceived(
            QString::fromUtf8(static_cast<const StudyPacket &>(*packet).studyInstanceUID()));
        break;
    default:
        qCWarning(lcTelvoraApp) << "Unknown packet type" << packet->type();
        break;
    }
}

huxInputThreadWorker::huxInputThreadWorker(QAbstractSocket *socket, QWidget *servedWindow,
                                           QObject *parent)
    : QObject(parent)
    , d_ptr(new huxInputThreadWorkerPrivate(this, socket, servedWindow))
{
    Q_D(huxInputThreadWorker);
    d->readTimer = new QTimer(this);
    d->readTimer->setSingleShot(true);
    d->readTimer->setInterval(0);
    connect(d->readTimer, &QTimer::timeout, this, &huxInputThreadWorker::checkAndProcessPackets);
}

huxInputThreadWorker::~huxInputThreadWorker()
{
    Q_D(huxInputThreadWorker);
    qCDebug(lcTelvoraApp) << "Closing input processing thread";
    // The replayer lives in the GUI thread; replays still queued there are
    // dropped with it.
    if (d->replayer)
        d->replayer->deleteLater();
}

void huxInputThreadWorker::setSocketStreamVersion(int streamVersion)
{
    Q_D(huxInputThreadWorker);
    d->streamVersion = streamVersion;
}

void huxInputThreadWorker::initialize()
{
    Q_D(huxInputThreadWorker);
    connect(d->socket, &QIODevice::readyRead, this, &huxInputThreadWorker::checkAndProcessPackets);
    if (!d->socket->atEnd())
        d->readTimer->start();
}

void huxInputThreadWorker::checkAndProcessPackets()
{
    Q_D(huxInputThreadWorker);
    if (d->socket->atEnd())
        return;

    bool readAgain = false;
    const IPacketSharedPointer packet(IPacket::takePacket(d->socket, d->streamVersion, &readAgain));
    // One packet per pass: the next comes with the next turn of the event
    // loop, after queued quit and cursor requests. Packets behind one that
    // was discarded are read at once, not when more bytes arrive.
    if (readAgain)
        d->readTimer->start();
    if (!packet) {
        if (!d->socket->isReadable() || !d->socket->isOpen()) {
            qCDebug(lcTelvoraApp) << "Input connection dropped";
            emit finished();
        }
        return;
    }

    d->dispatch(packet);
}

// Waits like huxTcpHelper::flushDevice, in short steps, and gives up early when
// the thread is asked to stop (the server is shutting down).
static bool flushUnlessInterrupted(QIODevice *device, int msecs)
{
    constexpr int stepMs = 50;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!QThread::currentThread()->isInterruptionRequested()) {
        const int remaining = msecs - int(elapsed.elapsed());
        if (remaining <= 0)
            return false;
        if (huxTcpHelper::flushDevice(device, qMin(stepMs, remaining)))
            return true;
        const auto *socket = qobject_cast<QAbstractSocket *>(device);
        if (socket && socket->state() != QAbstractSocket::ConnectedState)
            return false;
    }
    return false;
}

void huxInputThreadWorker::sendQuitReason(int reason)
{
    Q_D(huxInputThreadWorker);
    QuitPacket packet;
    packet.setQuitReason(quint16(reason));
    packet.writePacket(d->socket, d->streamVersion);
    qCDebug(lcTelvoraApp) << "sending quit packet to client with code" << reason;
    if (flushUnlessInterrupted(d->socket, QuitPacketFlushTimeoutMs))
        qCDebug(lcTelvoraApp) << "quit packet sent";
    else
        qCWarning(lcTelvoraApp) << "Unable to send quit packet in time";
    emit quitReasonSent();
}

void huxInputThreadWorker::sendCursorType(int type, int action)
{
    Q_D(huxInputThreadWorker);
    CursorPacket packet;
    packet.setCursorType(quint16(type));
    packet.setActionType(quint16(action));
    packet.writePacket(d->socket, d->streamVersion);
    d->socket->flush();
}

void huxInputThreadWorker::sendViewerChange(int change, int viewerCount, const QString &userName)
{
    Q_D(huxInputThreadWorker);
    ViewerPacket packet;
    packet.setChange(quint16(change));
    packet.setViewerCount(quint16(qBound(0, viewerCount, 0xffff)));
    packet.setUserName(userName);
    packet.writePacket(d->socket, d->streamVersion);
    d->socket->flush();
}
