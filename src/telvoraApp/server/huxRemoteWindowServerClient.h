#pragma once

#include "telvoraApp_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QSize>
#include <QUuid>

class HeaderPacket;
class QAbstractSocket;
class QThread;
class huxRemoteWindowServer;
class huxRemoteWindowServerClientPrivate;

/*!
 * One remote client of a huxRemoteWindowServer, identified by the client's
 * UUID, with at most one input and one video connection.
 *
 * Created by the connection thread that pairs the client's first connection
 * and moved to the server's (GUI) thread, where its slots run. On each
 * connection handleNewConnection() creates the stream's worker in the
 * connection's thread and wires it to this object and to the server.
 *
 * Rate control: the frame rate follows the client's pings (decoder backlog and
 * decode time), the bandwidth follows the video worker's measured send rate
 * and send-queue backlog, and the bandwidth stays put while nobody interacts.
 * Rates are whole numbers; bandwidths are in kbit/s.
 *
 * The object deletes itself (deleteLater) once its last connection has ended.
 * Its state is guarded by its own mutex: the header setters run in a
 * connection thread, the slots in the GUI thread.
 */
class TELVORAAPP_EXPORT huxRemoteWindowServerClient : public QObject
{
    Q_OBJECT
public:
    // Bounds of a client's frame-rate wish; 0 would stop the video clock.
    static constexpr int MinFrameRateWish = 1;
    static constexpr int MaxFrameRateWish = 120;
    // Bounds of a client's bandwidth wish in kbit/s, those of the connect
    // dialog; 0 would drop the encoder to its floor at the first tick.
    static constexpr int MinBandwidthWish = 50;
    static constexpr int MaxBandwidthWish = 20000;

    huxRemoteWindowServerClient(huxRemoteWindowServer *server, const QUuid &uid);
    ~huxRemoteWindowServerClient() override;

    int frameRate() const;
    int maxFrameRate() const;
    int bandwidth() const;
    int maxBandwidth() const;
    bool isFixedFrameRate() const;
    bool isFixedBandwidth() const;
    bool isMasterClient() const;
    QUuid clientUid() const;
    int clientStreamVersion() const;
    // The user the broker let this client in with; empty without a login.
    QString userName() const;

    void setFrameRate(int framesPerSecond);
    void setMaxFrameRate(int framesPerSecond);
    void setBandwidth(int kiloBitPerSec);
    void setMaxBandwidth(int kiloBitPerSec);
    void setIsFixedFrameRate(bool isFixed);
    void setIsFixedBandwidth(bool isFixed);
    void setIsMasterClient(bool isMaster);
    void setClientStreamVersion(int streamVersion);
    void setUserName(const QString &userName);

    // The frame-rate and bandwidth wishes of a video header: the frame rate
    // (bounded to MinFrameRateWish..MaxFrameRateWish) becomes both the rate and
    // its maximum, the bandwidth (bounded to MinBandwidthWish..MaxBandwidthWish)
    // both the bandwidth and its maximum.
    void applyVideoWishes(const HeaderPacket &header);
    // The same for a viewer that joined the master's session: it gets at most
    // maxFrameRate and maxBandwidth, whatever it asked for (logged once when
    // that is less), and the bandwidth rules never raise its bandwidth beyond
    // maxBandwidth either.
    void applyJoinedViewerWishes(const HeaderPacket &header, int maxFrameRate, int maxBandwidth);

    // Bookkeeping of the connection threads, under the server's table lock:
    // false when a connection of that stream type is already open.
    bool claimStream(int streamType);
    // Undoes a claim whose wiring failed; true when no connection is left.
    bool releaseStream(int streamType);
    // True while both the input and the video connection are open.
    bool hasBothConnections() const;

    // Called in the connection thread after claimStream(). Creates the
    // stream's worker for the socket in that thread and wires it. False for a
    // stream that cannot be served; nothing is created then.
    bool handleNewConnection(QThread *thread, QAbstractSocket *socket, int streamType);

signals:
    void quitReasonSent();
    void quitReasonRequested(int reason);
    void cursorChanged(int cursorType, int action);
    void updateFrameRate(int fps);
    void updateBandwidth(int kiloBitPerSec);
    void updateMaxBandwidth(int kiloBitPerSec); // not emitted
    void latencyUpdated(float latencyMillisec);
    void clientConnected(QUuid clientId);
    void clientDisconnected(QUuid clientId);
    void keyframeRequested(int bandwidth = -1);
    // A ViewerPacket::ViewerChange, the clients in the session now and the
    // viewer's user, for the input worker to send.
    void viewerChangeRequested(int change, int viewerCount, const QString &userName);

protected slots:
    void onQuitReasonSent();
    void onInteractionResumed();
    void onInteractionStopped();
    void onPingPacketReceived(qlonglong ts, float frameCount, float decoderTime);
    void onWindowPacketReceived(QSize sz);
    void setBandwidthUtilization(float kiloBitsPerSec);
    void onVideoSendBufferOverflow(float kiloBitsPerSec);
    void sendQuitReason(int reason);
    void sendCursorType(int cursorType, int action);
    // The master is told that a viewer joined or left; a client that speaks
    // an older stream version than ViewerPacket's is told nothing.
    void sendViewerChange(int change, int viewerCount, const QString &userName);
    void onBandwidthTimer();
    void onVideoDisconnected();
    void onInputDisconnected();

private:
    // The wish bounded to lowest..highest; a wish out of range is logged.
    int boundedWish(const char *what, int wish, int lowest, int highest) const;
    void applyBoundedWishes(const HeaderPacket &header, int frameRate, int bandwidth,
                            int bandwidthCeiling);
    bool wireInputConnection(QThread *thread, QAbstractSocket *socket);
    bool wireVideoConnection(QThread *thread, QAbstractSocket *socket);
    // The connection's socket closed: tells the server once per connection.
    void reportDisconnected(int streamType);
    // The connection's thread finished: once no connection is left, the
    // object deletes itself.
    void onConnectionEnded(int streamType);

    Q_DECLARE_PRIVATE(huxRemoteWindowServerClient)
    QScopedPointer<huxRemoteWindowServerClientPrivate> d_ptr;
};
