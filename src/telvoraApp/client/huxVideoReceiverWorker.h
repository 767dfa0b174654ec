#pragma once

#include "telvoraApp_export.h"

#include <QByteArray>
#include <QObject>
#include <QScopedPointer>
#include <QUuid>

class huxTlsPeerCheck;
class PingPacket;
class huxSharedFramePacket;
class huxVideoReceiverWorkerPrivate;

/*!
 * The client's video connection to the session server.
 *
 * Opens the connection with a header packet of the video stream type that
 * carries the frame-rate and bandwidth wishes, queues every frame packet in
 * the shared frame queue for the decoder, and turns the server's pings into
 * the client's mean decoder backlog over the last second, the server's
 * latency and the bandwidth received.
 *
 * Created without parent and moved to the video thread; every slot runs
 * there. The setters are called before the thread starts. initialize()
 * blocks its thread while it connects; to stop the thread meanwhile call
 * requestInterruption() and quit() on it.
 */
class TELVORAAPP_EXPORT huxVideoReceiverWorker : public QObject
{
    Q_OBJECT
public:
    //! huxStandardMessages' ServerConnectionError: the connection could not be opened.
    static constexpr int ServerConnectionError = 70;
    //! Number of backlog samples kept; only those of the last second count.
    static constexpr int BacklogSampleCount = 10;
    //! A backlog sample counts for the mean while it is at most this old.
    static constexpr qint64 BacklogWindowMs = 1000;
    /*!
     * A server pings at least once a second, whatever its window does: a
     * connection that brought nothing for this long is lost (a network that
     * drops everything, a server that hangs), though no socket says so.
     */
    static constexpr int SilenceLimitMs = 20000;

    explicit huxVideoReceiverWorker(QObject *parent = nullptr);
    ~huxVideoReceiverWorker() override;

    void setServer(const QString &host, int port);
    void setClientUid(const QUuid &uid);
    //! The queue frames go to; not owned.
    void setSharedFramePacket(huxSharedFramePacket *queue);
    //! -1 stands for the newest version.
    void setSocketStreamVersion(int streamVersion);
    // The secret both connections present to the session server.
    void setAdmissionSecret(const QByteArray &secret);
    // How both connections check the session server's certificate.
    void setTlsPeerCheck(const huxTlsPeerCheck &check);
    void setMaxFrameRate(int framesPerSecond);
    void setIsFixedFrameRate(bool isFixed);
    //! In kbit/s.
    void setInitialBandwidth(int kiloBitsPerSec);
    void setIsFixedBandwidth(bool isFixed);
    //! How long the connection may bring nothing before it is lost; SilenceLimitMs unless set.
    void setSilenceLimit(int ms);

    int maxFrameRate() const;
    bool isFixedFrameRate() const;
    int initialBandwidth() const;
    bool isFixedBandwidth() const;

signals:
    //! The header packet was written.
    void connectionEstablished();
    //! The connection could not be opened or the header not written: iCode is 70,
    //! or 74 (ServerCertificateError) when the server's certificate failed the check.
    void connectionFailed(int iCode);
    //! Before connectionFailed(74): why the server's certificate was refused.
    void serverCertificateRefused(const QString &refusal);
    //! A server ping: its clock and the mean decoder backlog, for the ping answer.
    void pingPacketReceivedByClient(qlonglong ts, float frameCount);
    void frameCountsUpdate(float frameCount);
    //! The server's latency estimate in milliseconds.
    void pingTimeUpdate(float pingTime);
    //! The bandwidth received since the previous ping.
    void bandwidthUpdate(float kiloBitsPerSec);
    //! All bytes received on the connection so far, after each frame.
    void receivedBytesTotal(qint64 bytes);
    //! The queue overflowed and lost frames: a key frame is needed.
    void decodeBufferOverflow();
    //! A frame was queued.
    void packetReady();
    //! The server closed the connection.
    void disconnected();
    //! Nothing came on the open connection for silentMs (the silence limit): it is lost.
    void connectionLost(int silentMs);

public slots:
    //! Connects, retrying for up to 30 s; true when the header was written.
    bool initialize();

protected slots:
    //! Reads one packet; the next one is read on the next pass of the event loop.
    void readInput();

protected:
    void handlePingPacket(const PingPacket *packet);

private:
    Q_DECLARE_PRIVATE(huxVideoReceiverWorker)
    QScopedPointer<huxVideoReceiverWorkerPrivate> d_ptr;
};
