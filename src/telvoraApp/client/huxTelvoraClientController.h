#pragma once

#include "telvoraApp_export.h"

#include "huxClientMessageBox.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QSize>
#include <QStringList>
#include <QVariant>

struct huxSharedClientTexture;
struct huxSharedImageBuffer;
class huxTelvoraClientControllerPrivate;
class huxServerTrust;
class huxTelvoraClientWidgetBase;

/*!
 * Runs one streaming session of the client.
 *
 * Configured through its setters before the session starts, it shows the
 * connect dialog, negotiates a session with the broker (or takes the broker
 * address as the session server's when the broker is bypassed), starts the
 * input, video and decoder threads, which open the two connections to the
 * session server, shows the session window once both are up and applies the
 * server's cursor packets. Every end of a session (the server's quit reason,
 * a server that closed the connections without one, a connection that
 * brought nothing for huxVideoReceiverWorker::SilenceLimitMs, a decoder that
 * cannot be used) is told to the user in one box, after which the session
 * window is hidden and quitRequested() lets the program show the connect
 * dialog again or quit. The user closing the session window ends the
 * program (forceQuit()).
 *
 * Lives in the GUI thread; its workers run in their own threads and reach
 * it through queued signals only. Failures that need the user open a modal
 * message box (see setMessageBoxPresenter()) and then emit quitRequested().
 *
 * A new connect after a failed server connection stops the threads of the
 * failed attempt and gives the new one fresh workers. Destroying the
 * controller stops its threads, also while they are still trying to reach
 * an unreachable server, and waits until they have finished.
 */
class TELVORAAPP_EXPORT huxTelvoraClientController : public QObject
{
    Q_OBJECT
public:
    explicit huxTelvoraClientController(QObject *parent = nullptr);
    ~huxTelvoraClientController() override;

    //! "telvora-server-desktop" or "telvora-server-tablet": the session server the broker starts.
    void setClientType(const QString &clientType);
    //! Device pixels; an invalid size sends no "screen-size" option.
    void setClientScreenSize(const QSize &size);
    //! Device pixels; an invalid size takes the session window's at initialize().
    void setClientSize(const QSize &size);
    //! 0: the desktop's at initialize().
    void setClientDPI(int dpi);
    void setMaxFrameRate(int framesPerSecond);
    void setFixedFrameRate(bool isFixed);
    //! In kbit/s.
    void setVideoBandwidth(int kiloBitsPerSec);
    void setFixedBandwidth(bool isFixed);
    void setBrokerHost(const QString &host);
    void setBrokerPort(int port);
    //! The session window; not owned. It may be deleted at any time.
    void setTelvoraClientWidget(huxTelvoraClientWidgetBase *widget);
    //! A huxVideoDecoderWorker::DecoderType number.
    void setVideoDecoderType(int type);
    //! A huxAbstractVideoDecoder::AccelerationType number.
    void setVideoDecoderAccelerationType(int type);
    //! Connect straight to the broker host and port as the session server.
    void setBypassBroker(bool bypass);
    //! The secret that admits the client to a session server reached without
    //! the broker (which otherwise hands the client one).
    void setAdmissionSecret(const QByteArray &secret);
    //! An option handed to the broker (and on to the session server).
    void setOptionalParameter(const QString &key, const QVariant &value);
    /*!
     * The login for a broker that asks for one, filled into the connect
     * dialog (which the user may change); an empty user name gives none. The
     * user name the user connects with is remembered in the settings
     * (loginUserName), the password never.
     */
    void setLogin(const QString &userName, const QString &password);
    //! Shared with the decoder worker, which may outlive the controller when it is stuck.
    void setSharedImageBuffer(const QSharedPointer<huxSharedImageBuffer> &buffer);
    //! Not owned; must outlive the controller.
    void setSharedTexture(huxSharedClientTexture *texture);
    //! How the session window is shown: normal, maximized or full screen.
    void setWindowMode(Qt::WindowState mode);
    //! The session server, for both connections.
    void setServerCredentials(const QString &host, int port);
    /*!
     * Whom the client trusts as the broker (or as the session server with
     * the broker bypassed). Fingerprints the user accepts on first use are
     * added and kept in the settings. Without it the client trusts only
     * certificates of the system's CAs.
     */
    void setServerTrust(const huxServerTrust &trust);
    /*!
     * Whether the user may be asked to trust a server met for the first
     * time (true by default). A client without its connect dialog (a script,
     * a link that connects at once) asks nothing: it refuses such a server,
     * naming its fingerprint, which the caller can then pin.
     */
    void setMayAskUser(bool mayAsk);
    /*!
     * Whether Connect writes the connection settings it connects with
     * (broker host and port, frame rate and bandwidth wishes, the user name)
     * to the settings store, as the defaults of the next start (true by
     * default). A client that connects at once, without its connect dialog,
     * uses them for this run alone.
     */
    void setStoresConnectionSettings(bool store);

    /*!
     * Replaces the modal box for the messages that need the user; the
     * presenter is called in the GUI thread and the controller goes on once
     * it returns. A null presenter restores the modal box.
     */
    void setMessageBoxPresenter(huxClientMessageBoxPresenter presenter);
    //! Likewise for the question whether to trust a certificate met for the first time.
    void setQuestionPresenter(huxClientQuestionPresenter presenter);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    //! A negotiation or a server connection failed, or the session ended, after the user
    //! closed the box that says why: the program shows the connect dialog again, or quits.
    void quitRequested();
    //! Leave the program now.
    void forceQuit();
    //! A progress message for the connection log; alignment 65 is bottom left.
    void showMessage(const QString &msg, int alignment = Qt::AlignLeft | Qt::AlignBottom,
                     const QColor &color = Qt::white);
    //! Both connections are up.
    void connectedToServer();
    void connectionFailed();
    //! Reaches the session server as a study packet.
    void studyOpenRequested(const QString &studyUid);

public slots:
    void showDialog();
    //! Unlocks the dialog after a failure.
    void resetDialog();
    void showDialogAndStartConnect();
    void initialize();
    void raiseWindowToFront();
    //! The command line of a second instance: asks the server to open the study it names.
    void parseArguments(const QStringList &args);

protected slots:
    void displayQuitReasonAndExit();
    void onBrokerNegotiationFinished(int statusCode);
    void onVideoConnectionEstablished();
    void onVideoConnectionFailed(int iCode);
    void onInputConnectionEstablished();
    void onInputConnectionFailed(int iCode);
    void onDialogConnectRequest();
    void onWindowShow(bool isShown = true);
    void onTelvoraWindowVisibilityChanged(bool visible);
    void onQuitPacketReceived(int code);
    void onCursorPacketReceived(int cursorType, int action);

private:
    void checkIfAllOk();
    void startBrokerContact();
    void startThreads();

    Q_DECLARE_PRIVATE(huxTelvoraClientController)
    QScopedPointer<huxTelvoraClientControllerPrivate> d_ptr;
};
