#include "huxTvrInputSender.h"
#include "huxTvrInputSender_p.h"

#include "CursorPacket.h"
#include "HeaderPacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "huxServerConnector.h"
#include "telvoraAppLogging.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

huxTvrInputSenderPrivate::huxTvrInputSenderPrivate(huxTvrInputSender *q)
    : q_ptr(q)
{ }

void huxTvrInputSenderPrivate::writePacket(const IPacket &packet)
{
    if (!isConnected) {
        qCWarning(lcTelvoraApp) << "Socket not initialized";
        return;
    }
    if (!packet.writePacket(socket, streamVersion))
        qCWarning(lcTelvoraApp) << "can't write:" << socket->errorString();
    socket->flush();
}

huxTvrInputSender::huxTvrInputSender(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxTvrInputSenderPrivate(this))
{
    Q_D(huxTvrInputSender);
    // a child, so that it follows the sender to its thread
    d->readTimer = new QTimer(this);
    d->readTimer->setSingleShot(true);
    d->readTimer->setInterval(0);
    connect(d->readTimer, &QTimer::timeout, this, &huxTvrInputSender::onSocketReadyRead);
}

huxTvrInputSender::~huxTvrInputSender() = default;

void huxTvrInputSender::setServer(const QString &host, int port)
{
    Q_D(huxTvrInputSender);
    d->host = host;
    d->port = port;
}

void huxTvrInputSender::setClientUid(const QUuid &uid)
{
    Q_D(huxTvrInputSender);
    d->clientUid = uid;
}

void huxTvrInputSender::setSocketStreamVersion(int streamVersion)
{
    Q_D(huxTvrInputSender);
    d->streamVersion = streamVersion;
}

bool huxTvrInputSender::initialize()
{
    Q_D(huxTvrInputSender);
    d->socket = new QTcpSocket(this);
    connect(d->socket, &QTcpSocket::disconnected, this, &huxTvrInputSender::onSocketDisconnected);

    HeaderPacket header;
    header.setClientUuid(d->clientUid);
    header.setStreamType(IPacket::InputStreamType);
    huxServerConnector connector(d->socket, QStringLiteral("Input"));
    switch (connector.open(d->host, d->port, header, d->streamVersion)) {
    case huxServerConnector::Interrupted:
        return false;
    case huxServerConnector::Failed:
        emit connectionFailed(ServerConnectionError);
        return false;
    case huxServerConnector::Connected:
        break;
    }

    d->isConnected = true;
    emit connectionEstablished();
    connect(d->socket, &QTcpSocket::readyRead, this, &huxTvrInputSender::onSocketReadyRead);
    if (d->socket->bytesAvailable() > 0)
        d->readTimer->start();
    return true;
}

void huxTvrInputSender::onSendPacket(IPacketSharedPointer packet)
{
    Q_D(huxTvrInputSender);
    if (packet)
        d->writePacket(*packet);
}

void huxTvrInputSender::onSocketDisconnected()
{
    qCDebug(lcTelvoraApp) << "socket disconnected";
    emit disconnected();
}

void huxTvrInputSender::onSocketReadyRead()
{
    Q_D(huxTvrInputSender);
    if (!d->socket || d->socket->atEnd())
        return;

    bool readAgain = false;
    const std::unique_ptr<IPacket> packet(IPacket::takePacket(d->socket, d->streamVersion, &readAgain));
    if (readAgain)
        d->readTimer->start();
    if (!packet)
        return;

    switch (packet->type()) {
    case IPacket::QuitPacketType: {
        const int reason = static_cast<const QuitPacket &>(*packet).quitReason();
        qCDebug(lcTelvoraApp) << "QuitPacket received with code =" << reason;
        emit quitPacketReceived(reason);
        break;
    }
    case IPacket::CursorPacketType: {
        const auto &cursor = static_cast<const CursorPacket &>(*packet);
        emit cursorPacketReceived(cursor.cursorType(), cursor.actionType());
        break;
    }
    default:
        break;
    }
}

void huxTvrInputSender::onPingPacketReceivedByClient(qlonglong ts, float frameCount)
{
    Q_D(huxTvrInputSender);
    PingPacket ping;
    ping.setServerTimestamp(ts);
    ping.setFrameCount(frameCount);
    ping.setDecodeTime(d->decoderFrameTime);
    d->writePacket(ping);
}

void huxTvrInputSender::setDecoderFrameTime(float millisec)
{
    Q_D(huxTvrInputSender);
    d->decoderFrameTime = millisec;
}

void huxTvrInputSender::sendKeyFrameRequest()
{
    Q_D(huxTvrInputSender);
    PingPacket request;
    request.setServerTimestamp(QDateTime::currentMSecsSinceEpoch());
    request.setFrameCount(PingPacket::KeyFrameRequestFrameCount);
    request.setDecodeTime(0.f);
    d->writePacket(request);
}

void huxTvrInputSender::sendStudyOpenRequest(QString studyUid)
{
    Q_D(huxTvrInputSender);
    StudyPacket study;
    study.setStudyInstanceUID(studyUid.toUtf8());
    d->writePacket(study);
}
