#pragma once

#include "telvoraApp_export.h"

#include "IPacket.h"

#include <QByteArray>
#include <QObject>
#include <QScopedPointer>
#include <QUuid>

class huxTlsPeerCheck;
class huxTvrInputSenderPrivate;

/*!
 * The client's input connection to the session server.
 *
 * Opens the connection with a header packet of the input stream type, then
 * writes the display widget's input packets, the answers to the server's
 * pings, key-frame requests and study-open requests, and reads the server's
 * quit, cursor and viewer packets.
 *
 * Created without parent and moved to the input thread; every slot runs
 * there. The setters are called before the thread starts. initialize()
 * blocks its thread while it connects; to stop the thread meanwhile call
 * requestInterruption() and quit() on it.
 */
class TELVORAAPP_EXPORT huxTvrInputSender : public QObject
{
    Q_OBJECT
public:
    //! huxStandardMessages' ServerConnectionError: the connection could not be opened.
    static constexpr int ServerConnectionError = 70;

    explicit huxTvrInputSender(QObject *parent = nullptr);
    ~huxTvrInputSender() override;

    void setServer(const QString &host, int port);
    void setClientUid(const QUuid &uid);
    //! -1 stands for the newest version.
    void setSocketStreamVersion(int streamVersion);
    // The secret both connections present to the session server.
    void setAdmissionSecret(const QByteArray &secret);
    // How both connections check the session server's certificate.
    void setTlsPeerCheck(const huxTlsPeerCheck &check);

signals:
    //! The header packet was written.
    void connectionEstablished();
    //! The connection could not be opened or the header not written: iCode is 70,
    //! or 74 (ServerCertificateError) when the server's certificate failed the check.
    void connectionFailed(int iCode);
    //! Before connectionFailed(74): why the server's certificate was refused.
    void serverCertificateRefused(const QString &refusal);
    void quitPacketReceived(int quitCode);
    void cursorPacketReceived(int cusorType, int action);
    //! Another client joined or left the session this client shares: a
    //! ViewerPacket::ViewerChange and the clients in the session now.
    void viewerPacketReceived(int change, int viewerCount);
    //! The server closed the connection.
    void disconnected();

public slots:
    //! Connects, retrying for up to 30 s; true when the header was written.
    bool initialize();
    void onSendPacket(IPacketSharedPointer packet);
    void onSocketDisconnected();
    //! Reads one packet; the next one is read on the next pass of the event loop.
    void onSocketReadyRead();
    //! Answers a server ping with the decoder backlog and decode time.
    void onPingPacketReceivedByClient(qlonglong ts, float frameCount);
    void setDecoderFrameTime(float millisec);
    //! Asks the server for a key frame: a ping with a frame count of -1.
    void sendKeyFrameRequest();
    void sendStudyOpenRequest(QString studyUid);

private:
    Q_DECLARE_PRIVATE(huxTvrInputSender)
    QScopedPointer<huxTvrInputSenderPrivate> d_ptr;
};
