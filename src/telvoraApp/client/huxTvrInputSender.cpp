#include "huxTvrInputSender.h"
#include "huxTvrInputSender_p.h"

#include "CursorPacket.h"
#include "HeaderPacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "ViewerPacket.h"
#include "telvoraAppLogging.h"

#include <QDateTime>

#include <memory>

huxTvrInputSenderPrivate::huxTvrInputSenderPrivate(huxTvrInputSender *q)
    : q_ptr(q)
    , stream(q, QStringLiteral("Input"))
{ }

huxTvrInputSender::huxTvrInputSender(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxTvrInputSenderPrivate(this))
{ }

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

void huxTvrInputSender::setAdmissionSecret(const QByteArray &secret)
{
    Q_D(huxTvrInputSender);
    d->stream.setAdmissionSecret(secret);
}

void huxTvrInputSender::setTlsPeerCheck(const huxTlsPeerCheck &check)
{
    Q_D(huxTvrInputSender);
    d->stream.setTlsPeerCheck(check);
}

void huxTvrInputSender::setSocketStreamVersion(int streamVersion)
{
    Q_D(huxTvrInputSender);
    d->stream.setStreamVersion(streamVersion);
}

bool huxTvrInputSender::initialize()
{
    Q_D(huxTvrInputSender);
    HeaderPacket header;
    header.setClientUuid(d->clientUid);
    header.setStreamType(IPacket::InputStreamType);
    const huxServerConnector::Result result = d->stream.open(
        d->host, d->port, header, [this] { onSocketReadyRead(); },
        [this] { onSocketDisconnected(); });
    if (result == huxServerConnector::CertificateRefused)
        emit serverCertificateRefused(d->stream.certificateRefusal());
    if (const int error = huxServerStream::errorCodeFor(result))
        emit connectionFailed(error);
    if (result != huxServerConnector::Connected)
        return false;

    emit connectionEstablished();
    return true;
}

void huxTvrInputSender::onSendPacket(IPacketSharedPointer packet)
{
    Q_D(huxTvrInputSender);
    if (packet)
        d->stream.write(*packet);
}

void huxTvrInputSender::onSocketDisconnected()
{
    qCDebug(lcTelvoraApp) << "socket disconnected";
    emit disconnected();
}

void huxTvrInputSender::onSocketReadyRead()
{
    Q_D(huxTvrInputSender);
    const std::unique_ptr<IPacket> packet = d->stream.takePacket();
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
    case IPacket::ViewerPacketType: {
        const auto &viewer = static_cast<const ViewerPacket &>(*packet);
        emit viewerPacketReceived(viewer.change(), viewer.viewerCount());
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
    d->stream.write(ping);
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
    d->stream.write(request);
}

void huxTvrInputSender::sendStudyOpenRequest(QString studyUid)
{
    Q_D(huxTvrInputSender);
    StudyPacket study;
    study.setStudyInstanceUID(studyUid.toUtf8());
    d->stream.write(study);
}
