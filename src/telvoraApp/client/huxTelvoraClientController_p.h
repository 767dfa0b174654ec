#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It may change without notice.
//

#include "huxTelvoraClientController.h"

#include "huxAbstractVideoDecoder.h"
#include "huxSharedFramePacket.h"
#include "huxVideoDecoderWorker.h"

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

class QThread;
class QTimer;
class huxClientOfBroker;
class huxTelvoraClientInitDialog;
class huxTelvoraClientWidgetBase;
class huxTvrInputSender;
class huxVideoReceiverWorker;

/*!
 * What every set of workers is given before its threads start. The
 * controller keeps it, so that the workers of a later attempt get the same.
 */
struct huxClientWorkerSettings
{
    int maxFrameRate = 30;
    bool isFixedFrameRate = false;
    int initialBandwidth = 6000; // kbit/s
    bool isFixedBandwidth = false;
    int decoderType = huxVideoDecoderWorker::IntelDecoder;
    int accelerationType = huxAbstractVideoDecoder::AutomaticAcceleration;
    huxSharedClientTexture *sharedTexture = nullptr;
    huxSharedImageBuffer *sharedImageBuffer = nullptr;
};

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
    bool workersAreIdle() const { return !threadsStarted; }
    // New workers for the three threads, configured and wired.
    void createWorkers();
    void connectWidget();
    void disconnectWidget();
    // Nothing of the current workers reaches the controller or the widget any more.
    void disconnectWorkers();
    // Interrupts the connect loops and ends the threads' event loops.
    void requestThreadsToStop();
    // Waits for the decoder, video and input threads in that order, each
    // for at most msecsPerThread. With logging, a thread still running
    // after its time is named.
    void waitForThreads(int msecsPerThread, bool logUnfinished);
    // A thread still running now is stuck in its worker (a decoder call that
    // does not return): it is named in a critical message, taken from the
    // controller so that it is never deleted while it runs (it deletes
    // itself if it ever ends), and a new thread object takes its place.
    void giveUpStuckThreads();
    // Deletes the workers whose thread never ran (the others went with it).
    void deleteIdleWorkers();
    void presentMessageBox(const huxClientMessageBox &box);
    // One box per failed attempt: the other connection's failure of the same
    // attempt is the same failure.
    void reportServerConnectionFailure();
    // The server closes the video connection after the quit packet went out
    // on the input connection: the session ends with its reason, or after a
    // short wait for a quit packet still on its way.
    void onVideoConnectionEnded();

    huxTelvoraClientController *q_ptr;

    QThread *decoderThread = nullptr;
    QThread *videoThread = nullptr;
    QThread *inputThread = nullptr;
    QPointer<huxTvrInputSender> inputSender;
    QPointer<huxVideoReceiverWorker> receiver;
    QPointer<huxVideoDecoderWorker> decoderWorker;
    bool threadsStarted = false;
    bool failureReported = false; // in the current attempt
    bool videoEnded = false;
    QTimer *quitPacketWait = nullptr;
    huxClientWorkerSettings workerSettings;

    huxSharedFramePacket frameQueue;
    QPointer<huxClientOfBroker> brokerClient;
    std::unique_ptr<huxTelvoraClientInitDialog> dialog;
    QPointer<huxTelvoraClientWidgetBase> widget;
    QList<QMetaObject::Connection> widgetConnections;
    huxClientMessageBoxPresenter messageBoxPresenter;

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
    QString serverHost;
    int serverPort = 0;
    QString sessionId;
    int quitReason = 0;
    int streamVersion = -1;
    bool videoConnected = false;
    bool inputConnected = false;
    bool isNewSession = true;
    bool isQuitting = false;
};
