#pragma once

#include "telvoraApp_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class IPacket;
class QAbstractSocket;
class QOffscreenSurface;
class huxSharedGlTexture;
class huxVideoThreadWorkerPrivate;

/*!
 * Serves one client's video connection in the connection's thread.
 *
 * On a precise timer of 1000 / frameRate() ms it grabs the host's shared
 * texture (under the texture's lock) into its encoder, encodes the picture
 * (outside the lock), queues the frame packet and writes the queue while at
 * most 262144 bytes wait unsent in the socket. When frames back up, those a
 * client can no longer use are dropped and sendBufferOverflowed() reports the
 * smoothed send rate. Before every frameRate()-th frame, and at least about
 * once a second when no frames go out, it sends the client a ping with the
 * server's clock and latency estimate and reports the send rate of the
 * period (bandwidthUtilization()).
 *
 * The timer runs only while there is a frame to make: the host drew into
 * the texture (its generation changed), a key frame was asked for, or an
 * encoder is still refining a picture that stands still. A window that does
 * not change costs no grabs and no wake-ups but the pings. The first change
 * after such a pause is grabbed at once; while changes keep coming the frame
 * rate holds. A picture that did not change since the frame sent last is not
 * sent again. The host renders into its texture only while no grab holds the
 * texture's lock: a grab that found the picture unchanged is followed by a
 * pause as long as itself whenever the frame timer would come sooner.
 *
 * The encoder is the one the encoder factory makes for the configured type,
 * or the JPEG image encoder when none is configured or the type is unknown.
 * The worker makes its own OpenGL context, sharing objects with the host's
 * texture, current on the server's offscreen surface.
 *
 * Created, configured, initialised and deleted in the connection thread;
 * all later input arrives through queued connections. Not owned by anyone but
 * that thread's end (deleteLater on QThread::finished).
 */
class TELVORAAPP_EXPORT huxVideoThreadWorker : public QObject
{
    Q_OBJECT
public:
    // Neither the socket nor the texture is owned; both must outlive the worker.
    huxVideoThreadWorker(QAbstractSocket *socket, huxSharedGlTexture *texture,
                         QSharedPointer<QOffscreenSurface> surface, const QSize &windowSize,
                         QObject *parent = nullptr);
    ~huxVideoThreadWorker() override;

    int frameRate() const;
    //! kbit/s.
    int bandwidth() const;

    // Set before initialize().
    void setSocketStreamVersion(int streamVersion);
    //! Encoder factory key; empty: JPEG images.
    void setVideoEncoderType(const QString &type);

signals:
    //! More than one frame was waiting; the smoothed send rate in kbit/s.
    void sendBufferOverflowed(float maxBandwidthEstimate);
    //! The send rate of the period since the last server ping, kbit/s.
    void bandwidthUtilization(float kiloBitsPerSec);

public slots:
    //! Makes the context, the frame timer and the encoder and starts the timer.
    void initialize();
    //! A frame rate of 0 or less is refused with a warning.
    void setFrameRate(int fps);
    //! kbit/s; 0 or less is refused with a warning.
    void setBandwidth(int bandwidth);
    //! Sent back to the client in the next server ping.
    void setLatencyEstimate(float millisec);
    //! Largest encoder size at start; matters only before initialize().
    void setMaxClientSize(QSize sz);
    //! Closes the socket, which ends the connection's thread.
    void closeDevice();
    //! Makes the next frame an intra frame at the bandwidth (-1: the encoder's own).
    void forceKeyFrame(int bandwidth);

protected slots:
    //! One frame tick: grab, encode, ping when due, queue and write.
    void startFrame();
    void onIoBytesWritten(qlonglong count);
    //! Writes at most one queued frame (see the class description).
    void sendBufferedFrames();

protected:
    //! Writes the packet at once, ahead of the queue; false when it was not taken whole.
    bool sendPacket(const IPacket *packet);

private:
    Q_DECLARE_PRIVATE(huxVideoThreadWorker)
    QScopedPointer<huxVideoThreadWorkerPrivate> d_ptr;
};
