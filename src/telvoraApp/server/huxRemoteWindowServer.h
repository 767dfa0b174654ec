#pragma once

#include "telvoraApp_export.h"

#include <QByteArray>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QSize>
#include <QTcpServer>
#include <QUuid>
#include <QVariant>

class QOffscreenSurface;
class QWidget;
class huxSharedGlTexture;
class huxTlsIdentity;
class huxRemoteWindowServerPrivate;

/*!
 * Serves one window of the host application to remote clients.
 *
 * The host creates the server in its GUI thread, hands it the served window
 * and the shared texture it renders the window into (setWidget()), optionally
 * the encoder type and the largest client size, and calls listen(). Every
 * accepted socket gets its own connection thread, which reads the client's
 * header packet, lets the connection in only when the header presents an
 * admission secret the host handed the server (admitClient()), pairs the
 * socket with the client's object by the client's UUID and runs the stream's
 * worker in its own event loop.
 *
 * The first client alone in the table is the master client: only it may
 * resize the served window, and its leaving ends every other client's session
 * (quit reason 2). The master is told of every other client (viewer) that
 * joins or leaves, with the number of clients in the session then and the
 * user its login named (a viewer packet, sent to clients of stream version
 * 125 on; the user name to those of 126 on); the host learns the number of
 * viewers from viewerCountChanged(). At most the setting
 * maxViewersPerSession clients are in the session at once: a further one is
 * sent quit reason 3 and turned away. A joined viewer's frame-rate and
 * bandwidth wishes are bounded by the settings maxJoinedViewerFramesPerSecond
 * and maxJoinedViewerBandwidth, so that viewers do not slow the master down.
 * These three settings are read once, when the server is made. The server tells the host by signals
 * when no client came in time, when the last client has gone and when the session inactivity time
 * ran out (quitReasonRequested(1)); ending the application is the host's business.
 *
 * The server, its client objects and all its slots live in the GUI thread.
 */
class TELVORAAPP_EXPORT huxRemoteWindowServer : public QTcpServer
{
    Q_OBJECT
public:
    // The wait for the first client (setting clientConnectTimeoutMillisec)
    // starts here, not at listen().
    explicit huxRemoteWindowServer(QObject *parent = nullptr);
    // Stops every connection thread and deletes every client object.
    ~huxRemoteWindowServer() override;

    // Must be called before any client connects; the server owns neither.
    // huxSharedGlTexture belongs to huxgui.
    void setWidget(QWidget *widget, huxSharedGlTexture *texture);
    // Encoder factory key for video connections accepted later; empty: images.
    void setVideoEncoderType(const QString &type);
    // Largest encoder size for video connections accepted later; it also bounds
    // the size a master client may resize the served window to.
    void setMaxClientSize(const QSize &size);
    // The certificate and key connections accepted later speak TLS with;
    // without one (a null identity, the default) they speak the unencrypted
    // protocol. Call it before listen().
    void setTlsIdentity(const huxTlsIdentity &identity);

    // These may be called from any thread.
    QWidget *servedWindow() const;
    huxSharedGlTexture *sharedTex() const;
    QSharedPointer<QOffscreenSurface> surface() const;
    QString videoEncoderType() const;
    QSize maxClientSize() const;

    int sessionTimeoutMs() const;

    //! The clients in the session besides the master: those the master was
    //! told of as joined and not yet as gone. GUI thread.
    int viewerCount() const;

    /*!
     * Lets in the client that presents this admission secret (see
     * huxAdmissionSecret) in the headers of its two connections. The server
     * closes every connection whose header carries no secret it was given,
     * before it sends a byte or replays any input; each secret admits one
     * client's pair of connections only and is forgotten when nobody
     * presented it for 60 s. userName is the user the broker let in with
     * this secret (empty without a login): the master is told it when that
     * client joins and leaves. False for bytes that are no secret. Any thread.
     */
    bool admitClient(const QByteArray &secret, const QString &userName = QString());

    /*!
     * For a host that has decided to end the session: from now on every new
     * connection is closed at once, so that its client sees the session end
     * instead of waiting for pictures that never come. That includes a
     * connection accepted earlier whose client is not paired yet; the clients
     * already served keep their connections. It cannot be undone.
     */
    void closeNewConnections();

signals:
    void clientsDisconnected();
    void quitReasonSentToMaster(); // not emitted; kept for hosts that connect to it
    void interactionResumed();
    void interactionStopped();
    void clientDidNotConnect();
    // Emitted through a queued invocation by name from a connection thread.
    void clientConnectionFailure();
    void quitReasonRequested(int reason);
    void studyOpenRequested(QString studyUid);
    //! The number of viewers changed (viewerCount()): a viewer joined or left.
    void viewerCountChanged(int viewers);

public slots:
    void onClientDisconnected(QUuid clientId);
    void onClientInputReceived();
    void onClientConnected(QUuid clientId);
    void onInactivityDetected();

protected slots:
    void onSettingsChanged(QString section, QString key, QVariant value);
    void onNoInteractionTimerTimeout();
    void onWaitForClientTimerTimeout();
    void onCusorManagerCursorChanged(int cursorType, int action);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    friend class IncomingConnectionHandler;
    Q_DECLARE_PRIVATE(huxRemoteWindowServer)
    QScopedPointer<huxRemoteWindowServerPrivate> d_ptr;
};
