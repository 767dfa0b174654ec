#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxTelvoraClientController.h"

#include "huxClientWorkerSet.h"
#include "huxServerTrust.h"
#include "huxTlsPeerCheck.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>

class QTimer;
class huxClientOfBroker;
class huxTlsCertificateProbe;
class QSslCertificate;
class huxTelvoraClientInitDialog;
class huxTelvoraClientWidgetBase;

class huxTelvoraClientControllerPrivate
{
    Q_DECLARE_PUBLIC(huxTelvoraClientController)
public:
    enum State {
        Idle = 0,
        NegotiatingWithBroker = 1,
        Connected = 3, // both connections are up
    };

    explicit huxTelvoraClientControllerPrivate(huxTelvoraClientController *q);

    // The workers' plain setters may be called only before their threads
    // run; a later attempt gets new workers, configured from workerSettings.
    bool workersAreIdle() const { return workers.isIdle(); }
    // New workers for the three threads, configured and wired.
    void createWorkers();
    void connectWidget();
    void disconnectWidget();
    // Nothing of the current workers reaches the controller or the widget any more.
    void disconnectWorkers();
    void presentMessageBox(const huxClientMessageBox &box);
    // A failed attempt: the box, which the user closes, and the same words
    // in the dialog, where they stay until the next attempt.
    void reportFailure(const huxClientMessageBox &box);
    // How long Connect waits after the failures so far: nothing after none,
    // then growing with each failure in a row.
    int retryPauseMs() const;
    // One box per failed attempt: the other connection's failure of the same
    // attempt is the same failure.
    void reportServerConnectionFailure(int errorCode);
    // The server closes the video connection after the quit packet went out
    // on the input connection: the session ends with its reason, or after a
    // short wait for a quit packet still on its way.
    void onVideoConnectionEnded();
    // The server closed the input connection: the session ends.
    void onInputConnectionEnded();
    // Whether both connections came up and neither has ended since: only
    // then is there a session to show or to end.
    bool holdsSession() const { return state == Connected; }
    // A connection ended before the other came up: the server let this
    // attempt go, there is no session to show, and the attempt failed.
    void endAttemptWithoutSession();

    static huxTelvoraClientControllerPrivate *get(huxTelvoraClientController *q)
    {
        return q->d_func();
    }
    // The chosen decoder can show no picture: the user is told why, and the
    // session ends.
    void endSessionWithoutDecoder(const QString &reason);
    // Nothing came from the server for silentMs: the session ends, lost.
    void onConnectionLost(int silentMs);
    // Why the session the server ended is over: its quit reason, or none.
    huxClientMessageBox sessionEndMessage() const;
    // The session (or the attempt) is over: the user is told why in one box,
    // the session window goes, the threads end, and the program goes back to
    // the connect dialog or quits (quitRequested()). Further news of the
    // same session's end shows nothing more.
    void endSession(const huxClientMessageBox &why);
    // The user closed the session window: the program ends, without a box.
    void endSessionForUser();
    // The first end of a session stops its threads and the wait for its quit
    // packet; false for any later one, which has nothing more to do.
    bool beginSessionEnd();

    huxTelvoraClientController *q_ptr;

    huxClientWorkerSet workers;
    int workerGeneration = 0; // counts the sets of workers made by createWorkers()
    bool failureReported = false; // in the current attempt
    int failuresInARow = 0; // attempts that failed since the last session came up
    bool videoEnded = false;
    QTimer *quitPacketWait = nullptr;
    huxClientWorkerSettings workerSettings;

    QPointer<huxClientOfBroker> brokerClient;
    std::unique_ptr<huxTelvoraClientInitDialog> dialog;
    QPointer<huxTelvoraClientWidgetBase> widget;
    QList<QMetaObject::Connection> widgetConnections;
    huxClientMessageBoxPresenter messageBoxPresenter;
    huxClientQuestionPresenter questionPresenter;
    // false: a server met for the first time is refused, not asked about
    bool mayAskUser = true;
    // false: a connect leaves the stored connection settings as they are
    bool storesConnectionSettings = true;

    // Whom the client trusts as the broker (or the session server it is
    // sent to without one), and how the session's connections check theirs:
    // the certificate the broker presented, or the trust's own check without
    // a broker.
    huxServerTrust trust;
    huxTlsPeerCheck sessionPeerCheck = huxTlsPeerCheck::plain();
    // why a session connection refused the server's certificate, in this attempt
    QString serverCertificateRefusal;
    QPointer<huxTlsCertificateProbe> certificateProbe;
    // A first connection: the user sees the server's fingerprint and decides.
    void probeCertificate();
    void onCertificateProbed(const QSslCertificate &certificate, const QString &error);
    bool askQuestion(const huxClientMessageBox &question);
    // Without anyone to ask: the unknown server is refused, its fingerprint told.
    void refuseUnknownServer(const QByteArray &fingerprint);
    // What the user can do about a certificate that failed the check.
    QString certificateAdvice() const;
    // The broker, or the session server when there is none: where the user aimed.
    void connectToTarget();

    bool bypassBroker = false;
    int state = Idle;
    QSize clientScreenSize;
    QSize clientSize;
    int clientDpi = 0;
    QString clientType;
    QUuid clientUid;
    QString brokerHost;
    int brokerPort = 0;
    int windowMode = Qt::WindowNoState;
    QMap<QString, QVariant> optionalParameters;
    QString userName;
    QString password;
    QString serverHost;
    int serverPort = 0;
    QString sessionId;
    int quitReason = 0;
    int streamVersion = -1;
    QByteArray admissionSecret;
    bool videoConnected = false;
    bool inputConnected = false;
    bool isNewSession = true;
    bool isQuitting = false;
};
