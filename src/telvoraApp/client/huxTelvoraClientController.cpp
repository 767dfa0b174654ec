#include "huxTelvoraClientController.h"
#include "huxTelvoraClientController_p.h"

#include "IPacket.h"
#include "QuitPacket.h"
#include "huxBrokerQuery.h"
#include "huxClientOfBroker.h"
#include "huxCommandLine.h"
#include "huxCursors.h"
#include "huxDesktopWidget.h"
#include "huxLogText.h"
#include "huxPluginManager.h"
#include "huxSettingsManager.h"
#include "huxStandardMessages.h"
#include "huxTelvoraClientInitDialog.h"
#include "huxTelvoraClientWidgetBase.h"
#include "huxTlsCertificateProbe.h"
#include "huxTlsFingerprint.h"
#include "huxTvrInputSender.h"
#include "huxVideoReceiverWorker.h"
#include "telvoraAppLogging.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QFileOpenEvent>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Threads get this long to finish at the normal end of a session.
constexpr int SessionEndWaitMs = 5000;
// How long a quit packet may trail the end of the video connection.
constexpr int QuitPacketWaitMs = 2000;
// After a failed attempt Connect waits this long, twice as long after each
// further failure, at most RetryPauseLongestMs: a key held down or a
// repeated click never makes a stream of attempts.
constexpr int RetryPauseFirstMs = 2000;
constexpr int RetryPauseLongestMs = 30000;
const QString StudyUidQueryKey = QStringLiteral("studyuid");

// The options of a command line whose values a log may show: the rest name
// patients, studies and series (a join's short session id may be logged).
const QStringList ArgumentsShownInLog { QStringLiteral("--join"), QStringLiteral("--hostname"),
                                        QStringLiteral("--port"), QStringLiteral("--decoder") };

// A command line as a log line shows it.
QString argumentsForLog(const QStringList &arguments)
{
    return huxLogText::quoted(huxCommandLine::argumentsForLog(arguments, ArgumentsShownInLog));
}

// A URL as a log line shows it: its query's values (a study, a patient) and
// any password hidden.
QString urlForLog(const QUrl &url)
{
    QStringList names;
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        names << item.first + QStringLiteral("=<hidden>");
    QString text =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    if (!names.isEmpty())
        text += QLatin1Char('?') + names.join(QLatin1Char('&'));
    return huxLogText::quoted(text);
}

// The cursor for one of the served application's cursor types.
QCursor cursorForType(int cursorType)
{
    switch (cursorType) {
    case 1:
        return QCursor(Qt::ForbiddenCursor);
    case 2:
    case 5:
    case 6:
        return QCursor(Qt::ClosedHandCursor);
    case 3:
        return hux::cursors::hoverDragCursor();
    case 4:
        return hux::cursors::hoverRotateCursor();
    case 7:
        return hux::cursors::measureCursor();
    case 8:
        return hux::cursors::textCursor();
    case 9:
        return hux::cursors::pointCursor();
    case 10:
        return hux::cursors::angleCursor();
    case 11:
        return hux::cursors::ellipseCursor();
    case 12:
        return hux::cursors::bboxCursor();
    case 13:
        return hux::cursors::circleCursor();
    case 14:
        return hux::cursors::cobbAngleCursor();
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

QSize devicePixels(const QSize &size, qreal ratio)
{
    return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

// Where one result code stands for several causes, the broker's words tell
// them apart: the user learns whether to wait or to call for help.
QString refusalSentence(int statusCode, const QString &refusal, const QString &sessionServerProgram)
{
    if (statusCode == huxStandardMessages::BrokerNoFreeSlotError) {
        if (refusal == QLatin1String("Failed to create resource"))
            return huxTelvoraClientController::tr(
                "The broker could not start a session server. Please tell your administrator: "
                "the broker's log says why.");
        if (refusal == QLatin1String("OutOfResources"))
            return huxTelvoraClientController::tr(
                "The session server could not start for lack of resources. Please try again "
                "later.");
    }
    if (statusCode == huxStandardMessages::BrokerRejectedError
        && refusal == QLatin1String("Session directory unreachable"))
        return huxTelvoraClientController::tr(
            "The broker cannot reach its session directory just now: it starts and joins no "
            "session until the directory is back. Please try again in a moment.");
    // the broker keeps a session server's output in a log of its own
    if (statusCode == huxStandardMessages::ServerStartTimeoutError
        && refusal == QLatin1String("Session server ended before it was ready"))
        return huxTelvoraClientController::tr(
                   "The session server could not start: it ended before it was ready. Please "
                   "tell your administrator: the session server's log says why, on the broker's "
                   "computer, in the broker's log folder (sessions/%1-<session UUID>.log).")
            .arg(sessionServerProgram.isEmpty() ? QStringLiteral("<program>")
                                                : sessionServerProgram);
    return huxStandardMessages::errorCodeToString(statusCode);
}

bool isLoginRefusal(int statusCode)
{
    switch (statusCode) {
    case huxStandardMessages::LoginRequiredError:
    case huxStandardMessages::LoginFailedError:
    case huxStandardMessages::LoginNotAuthorizedError:
    case huxStandardMessages::LoginUncheckedError:
        return true;
    default:
        return false;
    }
}

// how long a first connection waits for the server's certificate
constexpr int CertificateProbeTimeoutMs = 10000;

QString huxTrustedServerName(const QString &host, int port)
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

// The sentence for the result, and what the socket or the look-up said, so
// that the user sees a refused connection as refused. A refusal the
// sentence does not tell (which session was not found, why the broker starts
// no session server now) is given in the broker's own words; a refused
// login's sentence says all there is.
QString brokerFailureText(int statusCode, const QString &refusal, const QString &detail,
                          const QString &sessionServerProgram)
{
    QString text = refusalSentence(statusCode, refusal, sessionServerProgram);
    if (!refusal.isEmpty() && !isLoginRefusal(statusCode)
        && text == huxStandardMessages::errorCodeToString(statusCode))
        text +=
            QLatin1Char('\n') + huxTelvoraClientController::tr("The broker says: %1").arg(refusal);
    return detail.isEmpty() ? text : QStringLiteral("%1\n%2").arg(text, detail);
}

// Why the plug-in of a hardware decoder is not there, in words for the user:
// mostly a runtime library it needs that is not on the library path. The
// loader's own words go to the log, for whoever helps the user.
QString missingPluginReason(const QString &decoderName)
{
    QString plugin;
    QStringList runtimeLibraries;
    QString runtimeMissing;
    if (decoderName == QLatin1String("intel")) {
        plugin = QStringLiteral("quickSyncDecoder");
        runtimeLibraries = QStringList { QStringLiteral("libmfx"), QStringLiteral("libvpl") };
        runtimeMissing = huxTelvoraClientController::tr(
            "the Intel media runtime is not on the library path, so its plug-in %1 cannot load.");
    } else if (decoderName == QLatin1String("cuda")) {
        plugin = QStringLiteral("cuvidFrameDecoder");
        runtimeLibraries =
            QStringList { QStringLiteral("libcuda.so"), QStringLiteral("libnvcuvid.so") };
        runtimeMissing = huxTelvoraClientController::tr(
            "the NVIDIA driver (libcuda.so.1, libnvcuvid.so.1) is not installed or not on the "
            "library path, so its plug-in %1 cannot load.");
    }
    if (plugin.isEmpty())
        return huxTelvoraClientController::tr("no plug-in of this suite provides it");
    const QString loadError = huxPluginManager::instance()->loadError(plugin);
    qCWarning(lcTelvoraApp).noquote()
        << "The plug-in" << plugin << "is not loaded:" << huxLogText::quoted(loadError);
    for (const QString &library : qAsConst(runtimeLibraries)) {
        if (loadError.contains(library))
            return runtimeMissing.arg(plugin);
    }
    return huxTelvoraClientController::tr(
               "its plug-in %1 could not be loaded (the client's log says why).")
        .arg(plugin);
}

// What a hardware decoder needs at its start, which it did not find.
QString missingRuntimeReason(const QString &decoderName)
{
    if (decoderName == QLatin1String("intel"))
        return huxTelvoraClientController::tr(
            "the Intel media runtime (libmfx-gen.so.1.2) is not on the library path, or it "
            "found no device it can decode with.");
    if (decoderName == QLatin1String("cuda"))
        return huxTelvoraClientController::tr(
            "the NVIDIA driver (libcuda.so.1, libnvcuvid.so.1) found no device it can decode "
            "with.");
    return huxTelvoraClientController::tr("its runtime cannot decode on this computer.");
}

} // namespace

huxTelvoraClientControllerPrivate::huxTelvoraClientControllerPrivate(huxTelvoraClientController *q)
    : q_ptr(q)
    , clientUid(QUuid::createUuid())
{ }

void huxTelvoraClientControllerPrivate::createWorkers()
{
    Q_Q(huxTelvoraClientController);

    workers.create(workerSettings, clientUid, serverHost, serverPort);
    huxTvrInputSender *const inputSender = workers.inputSender();
    huxVideoReceiverWorker *const receiver = workers.receiver();
    huxVideoDecoderWorker *const decoderWorker = workers.decoderWorker();

    // A replaced worker's news, queued before it was replaced, is no news. A
    // new worker may sit where a deleted one sat, so the set is told apart
    // by its number, not by the worker's address.
    const int generation = ++workerGeneration;
    const auto current = [this, generation] {
        return generation == workerGeneration;
    };

    using Controller = huxTelvoraClientController;
    QObject::connect(receiver, &huxVideoReceiverWorker::connectionEstablished, q, [q, current] {
        if (current())
            q->onVideoConnectionEstablished();
    });
    const auto noteRefusal = [this, current](const QString &refusal) {
        if (current())
            serverCertificateRefusal = refusal;
    };
    QObject::connect(receiver, &huxVideoReceiverWorker::serverCertificateRefused, q, noteRefusal);
    QObject::connect(inputSender, &huxTvrInputSender::serverCertificateRefused, q, noteRefusal);
    QObject::connect(receiver, &huxVideoReceiverWorker::connectionFailed, q,
                     [q, current](int code) {
                         if (current())
                             q->onVideoConnectionFailed(code);
                     });
    QObject::connect(inputSender, &huxTvrInputSender::quitPacketReceived, q,
                     [q, current](int code) {
                         if (current())
                             q->onQuitPacketReceived(code);
                     });
    QObject::connect(inputSender, &huxTvrInputSender::cursorPacketReceived, q,
                     &Controller::onCursorPacketReceived);
    QObject::connect(inputSender, &huxTvrInputSender::connectionEstablished, q, [q, current] {
        if (current())
            q->onInputConnectionEstablished();
    });
    QObject::connect(inputSender, &huxTvrInputSender::connectionFailed, q, [q, current](int code) {
        if (current())
            q->onInputConnectionFailed(code);
    });
    QObject::connect(q, &Controller::studyOpenRequested, inputSender,
                     &huxTvrInputSender::sendStudyOpenRequest);
    QObject::connect(inputSender, &huxTvrInputSender::disconnected, q, [this, current] {
        if (current())
            onInputConnectionEnded();
    });
    QObject::connect(receiver, &huxVideoReceiverWorker::disconnected, q, [this, current] {
        if (current())
            onVideoConnectionEnded();
    });
    QObject::connect(receiver, &huxVideoReceiverWorker::connectionLost, q,
                     [this, current](int silentMs) {
                         if (current())
                             onConnectionLost(silentMs);
                     });
    QObject::connect(decoderWorker, &huxVideoDecoderWorker::decoderMissing, q,
                     [this](const QString &decoderName) {
                         endSessionWithoutDecoder(
                             huxTelvoraClientController::tr("The video decoder \"%1\" is not "
                                                            "available: %2")
                                 .arg(decoderName, missingPluginReason(decoderName)));
                     });
    QObject::connect(
        decoderWorker, &huxVideoDecoderWorker::streamNeedsOtherDecoder, q,
        [this](const QString &decoderName) {
            endSessionWithoutDecoder(
                huxTelvoraClientController::tr(
                    "The session sends an H.264 video stream, which the video decoder \"%1\" "
                    "cannot decode: it decodes JPEG images only. Choose the decoder \"intel\" "
                    "or \"cuda\" for this session.")
                    .arg(decoderName));
        });
    QObject::connect(decoderWorker, &huxVideoDecoderWorker::decoderFailedToStart, q,
                     [this](const QString &decoderName) {
                         endSessionWithoutDecoder(
                             huxTelvoraClientController::tr("The video decoder \"%1\" could not be "
                                                            "started: %2")
                                 .arg(decoderName, missingRuntimeReason(decoderName)));
                     });

    connectWidget();
}

void huxTelvoraClientControllerPrivate::connectWidget()
{
    Q_Q(huxTelvoraClientController);
    disconnectWidget();
    if (!widget)
        return;
    huxTvrInputSender *const inputSender = workers.inputSender();
    huxVideoReceiverWorker *const receiver = workers.receiver();
    huxVideoDecoderWorker *const decoderWorker = workers.decoderWorker();
    using Widget = huxTelvoraClientWidgetBase;
    widgetConnections << QObject::connect(widget, &Widget::sendPacket, inputSender,
                                          &huxTvrInputSender::onSendPacket)
                      << QObject::connect(
                             widget, &Widget::visibilityChanged, q,
                             &huxTelvoraClientController::onTelvoraWindowVisibilityChanged)
                      << QObject::connect(decoderWorker, &huxVideoDecoderWorker::frameUpdate,
                                          widget, &Widget::render)
                      << QObject::connect(decoderWorker,
                                          &huxVideoDecoderWorker::updateAverageFrameTime, widget,
                                          &Widget::setDecodeTimeStatistic)
                      << QObject::connect(receiver, &huxVideoReceiverWorker::pingTimeUpdate, widget,
                                          &Widget::setLatencyStatistic)
                      << QObject::connect(receiver, &huxVideoReceiverWorker::frameCountsUpdate,
                                          widget, &Widget::setBacklogStatistic)
                      << QObject::connect(receiver, &huxVideoReceiverWorker::bandwidthUpdate,
                                          widget, &Widget::setBandwidthStatistic)
                      << QObject::connect(inputSender, &huxTvrInputSender::viewerPacketReceived,
                                          widget, &Widget::showViewerChange)
                      << QObject::connect(decoderWorker, &huxVideoDecoderWorker::frameUpdate,
                                          widget, &Widget::countDecodedFrame)
                      << QObject::connect(receiver, &huxVideoReceiverWorker::receivedBytesTotal,
                                          widget, &Widget::setReceivedBytesTotal);
}

void huxTelvoraClientControllerPrivate::disconnectWidget()
{
    for (const QMetaObject::Connection &connection : qAsConst(widgetConnections))
        QObject::disconnect(connection);
    widgetConnections.clear();
}

void huxTelvoraClientControllerPrivate::disconnectWorkers()
{
    Q_Q(huxTelvoraClientController);
    disconnectWidget();
    workers.disconnectFrom(q);
}

void huxTelvoraClientControllerPrivate::presentMessageBox(const huxClientMessageBox &box)
{
    if (messageBoxPresenter)
        messageBoxPresenter(box);
    else
        box.exec();
}

void huxTelvoraClientControllerPrivate::reportFailure(const huxClientMessageBox &box)
{
    ++failuresInARow;
    // what the user was told, for whoever helps them; it may hold the broker's words
    qCInfo(lcTelvoraApp).noquote()
        << "Failure shown:" << huxLogText::quoted(box.title() + QStringLiteral(": ") + box.text());
    if (dialog)
        dialog->showFailure(box.title() + QStringLiteral(": ") + box.text());
    presentMessageBox(box);
}

int huxTelvoraClientControllerPrivate::retryPauseMs() const
{
    if (failuresInARow <= 0)
        return 0;
    // doubled for each failure after the first, without overflowing on a long run
    const int doublings = qMin(failuresInARow - 1, 8);
    return qMin(RetryPauseLongestMs, RetryPauseFirstMs << doublings);
}

void huxTelvoraClientControllerPrivate::reportServerConnectionFailure(int errorCode)
{
    Q_Q(huxTelvoraClientController);
    // the end of the session was told already
    if (isQuitting)
        return;
    if (failureReported) {
        qCInfo(lcTelvoraApp) << "The other connection to the Telvora server failed as well";
        return;
    }
    failureReported = true;
    emit q->showMessage(huxTelvoraClientController::tr("Telvora server connection failed."));
    emit q->connectionFailed();
    const QString server = QStringLiteral("%1:%2").arg(serverHost).arg(serverPort);
    QString text =
        huxTelvoraClientController::tr("Telvora was unable to connect to the Telvora server %1")
            .arg(server);
    if (errorCode == huxStandardMessages::ServerCertificateError) {
        // without a broker the user aimed at this server: the trust's advice holds
        const QString advice = bypassBroker
            ? certificateAdvice()
            : huxTelvoraClientController::tr("The broker's own servers show the broker's "
                                             "certificate; tell your administrator.");
        text = huxTelvoraClientController::tr("The client sent the Telvora server %1 nothing: "
                                              "%2\n\n%3")
                   .arg(server, serverCertificateRefusal, advice);
    }
    reportFailure(huxClientMessageBox(
        huxClientMessageBox::Warning,
        huxTelvoraClientController::tr("Connection to Telvora server failed"), text));
    emit q->quitRequested();
}

void huxTelvoraClientControllerPrivate::endSessionWithoutDecoder(const QString &reason)
{
    Q_Q(huxTelvoraClientController);
    // a failed attempt was told already, and the user is back at its start
    if (isQuitting || failureReported)
        return;
    qCCritical(lcTelvoraApp).noquote() << reason;
    emit q->showMessage(reason);
    emit q->connectionFailed();
    endSession(huxClientMessageBox(
        huxClientMessageBox::Warning, huxTelvoraClientController::tr("Video decoder unusable"),
        huxTelvoraClientController::tr("%1\nThe pictures of this session cannot be shown, so "
                                       "the session ends.")
            .arg(reason)));
}

void huxTelvoraClientControllerPrivate::onConnectionLost(int silentMs)
{
    if (isQuitting || failureReported)
        return;
    const QString server = QStringLiteral("%1:%2").arg(serverHost).arg(serverPort);
    endSession(huxClientMessageBox(
        huxClientMessageBox::Warning,
        huxTelvoraClientController::tr("Connection to Telvora server lost"),
        huxTelvoraClientController::tr(
            "Nothing came from the Telvora server %1 for %2 s, so the connection to it is "
            "lost: the network between this computer and the server may be down, or the "
            "server stopped answering.")
            .arg(server)
            .arg(silentMs / 1000)));
}

huxClientMessageBox huxTelvoraClientControllerPrivate::sessionEndMessage() const
{
    switch (quitReason) {
    case QuitPacket::QuitOnInactivity:
        return huxClientMessageBox(
            huxClientMessageBox::SessionClosed, huxTelvoraClientController::tr("Session closed"),
            huxTelvoraClientController::tr("Your session has been closed due to long "
                                           "inactivity.\nThank you for using Telvora!"));
    case QuitPacket::QuitOnMasterLeft:
        return huxClientMessageBox(
            huxClientMessageBox::SessionClosed, huxTelvoraClientController::tr("Session closed"),
            huxTelvoraClientController::tr(
                "Your session has been closed because the person sharing it with you "
                "closed it.\nThank you for using Telvora!"));
    case QuitPacket::QuitOnSessionFull:
        // the limit is the session server's setting, which the client does not know
        return huxClientMessageBox(
            huxClientMessageBox::SessionClosed, huxTelvoraClientController::tr("Session full"),
            huxTelvoraClientController::tr(
                "This session already has as many viewers as it can take, so you "
                "could not join it.\nPlease try again when one of them has left."));
    default:
        break;
    }
    // The server closed the connections without a reason: it was stopped
    // (a broker that stops ends its session servers so), or it failed.
    const QString server = QStringLiteral("%1:%2").arg(serverHost).arg(serverPort);
    return huxClientMessageBox(
        huxClientMessageBox::Warning, huxTelvoraClientController::tr("Session ended"),
        huxTelvoraClientController::tr(
            "The Telvora server %1 ended the session without giving a reason: its "
            "session server was stopped (as when its broker is shut down) or it "
            "failed.")
            .arg(server));
}

bool huxTelvoraClientControllerPrivate::beginSessionEnd()
{
    if (isQuitting)
        return false;
    isQuitting = true;
    quitPacketWait->stop();
    workers.requestStop();
    return true;
}

void huxTelvoraClientControllerPrivate::endSession(const huxClientMessageBox &why)
{
    Q_Q(huxTelvoraClientController);
    // the box below runs an event loop, in which the connections may report
    // their end once more
    if (!beginSessionEnd())
        return;
    // Hidden, not closed: closing the last window shown would end the
    // program before the user read why, and the user may connect again.
    if (widget)
        widget->hide();
    qCInfo(lcTelvoraApp).noquote()
        << "Session end shown:"
        << huxLogText::quoted(why.title() + QStringLiteral(": ") + why.text());
    emit q->showMessage(why.title());
    if (dialog)
        dialog->showFailure(why.title() + QStringLiteral(": ") + why.text());
    presentMessageBox(why);
    workers.waitForThreads(SessionEndWaitMs, true);
    state = Idle;
    emit q->quitRequested();
}

void huxTelvoraClientControllerPrivate::endSessionForUser()
{
    Q_Q(huxTelvoraClientController);
    if (!beginSessionEnd())
        return;
    if (widget)
        widget->close();
    workers.waitForThreads(SessionEndWaitMs, true);
    emit q->forceQuit();
}

void huxTelvoraClientControllerPrivate::endAttemptWithoutSession()
{
    if (failureReported)
        return;
    qCWarning(lcTelvoraApp) << "The Telvora server closed a connection before the other one "
                               "came up: no session";
    // the other connection, up or still trying, has nothing to come to
    workers.requestStop();
    reportServerConnectionFailure(huxStandardMessages::ServerConnectionError);
}

void huxTelvoraClientControllerPrivate::onInputConnectionEnded()
{
    Q_Q(huxTelvoraClientController);
    if (isQuitting)
        return;
    // A server that turns the client away says why first (a full session),
    // also before both connections came up.
    if (!holdsSession() && quitReason == 0) {
        endAttemptWithoutSession();
        return;
    }
    q->displayQuitReasonAndExit();
}

void huxTelvoraClientControllerPrivate::onVideoConnectionEnded()
{
    Q_Q(huxTelvoraClientController);
    if (isQuitting || videoEnded)
        return;
    videoEnded = true;
    qCDebug(lcTelvoraApp) << "Video connection ended";
    if (!holdsSession() && quitReason == 0) {
        endAttemptWithoutSession();
        return;
    }
    if (quitReason != 0)
        q->displayQuitReasonAndExit();
    else
        quitPacketWait->start();
}

huxTelvoraClientController::huxTelvoraClientController(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxTelvoraClientControllerPrivate(this))
{
    Q_D(huxTelvoraClientController);
    d->quitPacketWait = new QTimer(this);
    d->quitPacketWait->setSingleShot(true);
    d->quitPacketWait->setInterval(QuitPacketWaitMs);
    connect(d->quitPacketWait, &QTimer::timeout, this,
            &huxTelvoraClientController::displayQuitReasonAndExit);
    d->createWorkers();
}

huxTelvoraClientController::~huxTelvoraClientController()
{
    Q_D(huxTelvoraClientController);
    d->disconnectWorkers();
    // The threads may still be trying to reach the server: interrupt them and
    // wait a little; one that does not end is given up rather than waited
    // for, so that the program can always exit.
    d->workers.stop(huxClientWorkerSet::StopWaitMs);
}

void huxTelvoraClientController::setClientType(const QString &clientType)
{
    Q_D(huxTelvoraClientController);
    d->clientType = clientType;
}

void huxTelvoraClientController::setClientScreenSize(const QSize &size)
{
    Q_D(huxTelvoraClientController);
    d->clientScreenSize = size;
}

void huxTelvoraClientController::setClientSize(const QSize &size)
{
    Q_D(huxTelvoraClientController);
    d->clientSize = size;
}

void huxTelvoraClientController::setClientDPI(int dpi)
{
    Q_D(huxTelvoraClientController);
    d->clientDpi = dpi;
}

void huxTelvoraClientController::setMaxFrameRate(int framesPerSecond)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.maxFrameRate = framesPerSecond;
    if (d->workersAreIdle())
        d->workers.receiver()->setMaxFrameRate(framesPerSecond);
}

void huxTelvoraClientController::setFixedFrameRate(bool isFixed)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.isFixedFrameRate = isFixed;
    if (d->workersAreIdle())
        d->workers.receiver()->setIsFixedFrameRate(isFixed);
}

void huxTelvoraClientController::setVideoBandwidth(int kiloBitsPerSec)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.initialBandwidth = kiloBitsPerSec;
    if (d->workersAreIdle())
        d->workers.receiver()->setInitialBandwidth(kiloBitsPerSec);
}

void huxTelvoraClientController::setFixedBandwidth(bool isFixed)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.isFixedBandwidth = isFixed;
    if (d->workersAreIdle())
        d->workers.receiver()->setIsFixedBandwidth(isFixed);
}

void huxTelvoraClientController::setBrokerHost(const QString &host)
{
    Q_D(huxTelvoraClientController);
    d->brokerHost = host;
}

void huxTelvoraClientController::setBrokerPort(int port)
{
    Q_D(huxTelvoraClientController);
    d->brokerPort = port;
}

void huxTelvoraClientController::setTelvoraClientWidget(huxTelvoraClientWidgetBase *widget)
{
    Q_D(huxTelvoraClientController);
    if (widget == d->widget)
        return;
    d->disconnectWidget();
    d->widget = widget;
    d->connectWidget();
}

void huxTelvoraClientController::setVideoDecoderType(int type)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.decoderType = type;
    if (d->workersAreIdle())
        d->workers.decoderWorker()->setDecoderType(type);
}

void huxTelvoraClientController::setVideoDecoderAccelerationType(int type)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.accelerationType = type;
    if (d->workersAreIdle())
        d->workers.decoderWorker()->setAccelerationType(type);
}

void huxTelvoraClientController::setBypassBroker(bool bypass)
{
    Q_D(huxTelvoraClientController);
    d->bypassBroker = bypass;
}

void huxTelvoraClientController::setAdmissionSecret(const QByteArray &secret)
{
    Q_D(huxTelvoraClientController);
    d->admissionSecret = secret;
}

void huxTelvoraClientController::setOptionalParameter(const QString &key, const QVariant &value)
{
    Q_D(huxTelvoraClientController);
    d->optionalParameters.insert(key, value);
}

void huxTelvoraClientController::setLogin(const QString &userName, const QString &password)
{
    Q_D(huxTelvoraClientController);
    d->userName = userName;
    d->password = password;
}

void huxTelvoraClientController::setSharedImageBuffer(
    const QSharedPointer<huxSharedImageBuffer> &buffer)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.sharedImageBuffer = buffer;
    if (d->workersAreIdle())
        d->workers.setSharedImageBuffer(buffer);
}

void huxTelvoraClientController::setSharedTexture(huxSharedClientTexture *texture)
{
    Q_D(huxTelvoraClientController);
    d->workerSettings.sharedTexture = texture;
    if (d->workersAreIdle())
        d->workers.decoderWorker()->setSharedTexture(texture);
}

void huxTelvoraClientController::setWindowMode(Qt::WindowState mode)
{
    Q_D(huxTelvoraClientController);
    d->windowMode = mode;
}

void huxTelvoraClientController::setServerCredentials(const QString &host, int port)
{
    Q_D(huxTelvoraClientController);
    d->serverHost = host;
    d->serverPort = port;
    if (d->workersAreIdle()) {
        d->workers.inputSender()->setServer(host, port);
        d->workers.receiver()->setServer(host, port);
    }
}

void huxTelvoraClientController::setServerTrust(const huxServerTrust &trust)
{
    Q_D(huxTelvoraClientController);
    d->trust = trust;
}

void huxTelvoraClientController::setMayAskUser(bool mayAsk)
{
    Q_D(huxTelvoraClientController);
    d->mayAskUser = mayAsk;
}

void huxTelvoraClientController::setStoresConnectionSettings(bool store)
{
    Q_D(huxTelvoraClientController);
    d->storesConnectionSettings = store;
}

void huxTelvoraClientController::setQuestionPresenter(huxClientQuestionPresenter presenter)
{
    Q_D(huxTelvoraClientController);
    d->questionPresenter = std::move(presenter);
}

void huxTelvoraClientController::setMessageBoxPresenter(huxClientMessageBoxPresenter presenter)
{
    Q_D(huxTelvoraClientController);
    d->messageBoxPresenter = std::move(presenter);
}

void huxTelvoraClientController::showDialog()
{
    Q_D(huxTelvoraClientController);
    if (!d->dialog) {
        d->dialog = std::make_unique<huxTelvoraClientInitDialog>();
        huxTelvoraClientInitDialog *dialog = d->dialog.get();
        dialog->setMaxFrameRate(d->workerSettings.maxFrameRate);
        dialog->setFixedFrameRate(d->workerSettings.isFixedFrameRate);
        dialog->setVideoBandwidth(d->workerSettings.initialBandwidth);
        dialog->setFixedBandwidth(d->workerSettings.isFixedBandwidth);
        dialog->setBrokerHost(d->brokerHost);
        dialog->setBrokerPort(d->brokerPort);
        // the user name given, or the one the user last connected with
        dialog->setUserName(!d->userName.isEmpty() ? d->userName
                                                   : huxSettingsManager::instance()->valueAsString(
                                                       huxSettings::Telvora::loginUserName));
        dialog->setPassword(d->password);
        const QString sessionIdKey = QString::fromLatin1(huxClientOfBroker::OPTPARAM_SESSION_ID());
        if (d->optionalParameters.contains(sessionIdKey)) {
            dialog->setSessionId(d->optionalParameters.value(sessionIdKey).toString());
            dialog->setNewSession(false);
        } else {
            dialog->setNewSession(true);
        }
        connect(this, &huxTelvoraClientController::showMessage, dialog,
                &huxTelvoraClientInitDialog::appendSplashLogMessage);
        connect(dialog, &huxTelvoraClientInitDialog::quitRequest, this,
                &huxTelvoraClientController::forceQuit);
        connect(dialog, &huxTelvoraClientInitDialog::connectRequest, this,
                &huxTelvoraClientController::onDialogConnectRequest);
        dialog->setStatus(huxTelvoraClientInitDialog::Idle);
    }
    d->dialog->show();
}

void huxTelvoraClientController::resetDialog()
{
    Q_D(huxTelvoraClientController);
    if (!d->dialog)
        return;
    d->dialog->setStatus(huxTelvoraClientInitDialog::Idle);
    const int pauseMs = d->retryPauseMs();
    if (pauseMs > 0) {
        const QString pause =
            tr("Connect can be pressed again in %1 s.").arg((pauseMs + 999) / 1000);
        qCInfo(lcTelvoraApp).noquote() << pause;
        emit showMessage(pause);
        d->dialog->holdConnect(pauseMs);
    }
}

void huxTelvoraClientController::showDialogAndStartConnect()
{
    Q_D(huxTelvoraClientController);
    showDialog();
    emit d->dialog->connectRequest();
}

void huxTelvoraClientController::onDialogConnectRequest()
{
    Q_D(huxTelvoraClientController);
    if (!d->dialog) {
        qCWarning(lcTelvoraApp) << "Dialog is NULL, cannot connect";
        return;
    }
    huxTelvoraClientInitDialog *dialog = d->dialog.get();
    if (dialog->isConnectHeld()) {
        qCInfo(lcTelvoraApp) << "Connect is held after a failure; no attempt is made";
        return;
    }
    setMaxFrameRate(dialog->frameRate());
    setFixedFrameRate(dialog->isFixedFrameRate());
    setVideoBandwidth(dialog->videoBandwidth());
    setFixedBandwidth(dialog->isFixedBandwidth());
    setBrokerHost(dialog->brokerHost());
    setBrokerPort(dialog->brokerPort());
    setLogin(dialog->userName(), dialog->password());

    if (d->storesConnectionSettings) {
        namespace Telvora = huxSettings::Telvora;
        huxSettingsManager *settings = huxSettingsManager::instance();
        settings->setValue(Telvora::brokerHost, d->brokerHost);
        settings->setValue(Telvora::brokerPort, d->brokerPort);
        settings->setValue(Telvora::framesPerSecond, d->workerSettings.maxFrameRate);
        settings->setValue(Telvora::isFixedFramePerSecond, d->workerSettings.isFixedFrameRate);
        settings->setValue(Telvora::bandwidth, d->workerSettings.initialBandwidth);
        settings->setValue(Telvora::isFixedBandwidth, d->workerSettings.isFixedBandwidth);
        // the user name only: a password is never written
        settings->setValue(Telvora::loginUserName, d->userName);
    }

    setOptionalParameter(QString::fromLatin1(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                         dialog->sessionId());
    initialize();

    connect(this, &huxTelvoraClientController::connectedToServer, dialog, &QWidget::hide,
            Qt::UniqueConnection);
    QMetaObject::invokeMethod(dialog, &QWidget::raise, Qt::QueuedConnection);
}

void huxTelvoraClientController::initialize()
{
    Q_D(huxTelvoraClientController);
    if (!d->widget) {
        // the sizes below and the session window are needed from here on
        qCWarning(lcTelvoraApp) << "telvora client widget not set";
        return;
    }
    const qreal ratio = qApp->devicePixelRatio();
    if (d->clientScreenSize.isNull())
        d->clientScreenSize = devicePixels(d->widget->size(), ratio);
    if (d->clientDpi == 0)
        d->clientDpi = int(QApplication::desktop()->logicalDpiX() * ratio);
    if (!d->clientSize.isValid())
        d->clientSize = devicePixels(d->widget->size(), ratio);

    d->state = huxTelvoraClientControllerPrivate::Idle;
    if (d->trust.basisFor(d->brokerHost, d->brokerPort) == huxServerTrust::Unknown)
        d->probeCertificate();
    else
        d->connectToTarget();
    QTimer::singleShot(0, d->widget.data(), &huxTelvoraClientWidgetBase::render);
}

void huxTelvoraClientControllerPrivate::connectToTarget()
{
    Q_Q(huxTelvoraClientController);
    if (bypassBroker) {
        q->setServerCredentials(brokerHost, brokerPort);
        sessionPeerCheck = trust.checkFor(brokerHost, brokerPort);
        q->startThreads();
    } else {
        q->startBrokerContact();
    }
}

void huxTelvoraClientControllerPrivate::probeCertificate()
{
    Q_Q(huxTelvoraClientController);
    emit q->showMessage(huxTelvoraClientController::tr("Asking %1 for its certificate.")
                            .arg(huxTrustedServerName(brokerHost, brokerPort)));
    if (certificateProbe)
        certificateProbe->deleteLater();
    certificateProbe = new huxTlsCertificateProbe(q);
    QObject::connect(certificateProbe, &huxTlsCertificateProbe::finished, q,
                     [this](const QSslCertificate &certificate, const QString &error) {
                         onCertificateProbed(certificate, error);
                     });
    certificateProbe->start(brokerHost, brokerPort, CertificateProbeTimeoutMs);
}

void huxTelvoraClientControllerPrivate::onCertificateProbed(const QSslCertificate &certificate,
                                                            const QString &error)
{
    Q_Q(huxTelvoraClientController);
    if (certificateProbe)
        certificateProbe->deleteLater();
    const QString server = huxTrustedServerName(brokerHost, brokerPort);
    if (certificate.isNull()) {
        emit q->showMessage(huxTelvoraClientController::tr("Connection to %1 failed.").arg(server));
        emit q->connectionFailed();
        reportFailure(huxClientMessageBox(
            huxClientMessageBox::Warning,
            huxTelvoraClientController::tr("Connection to %1 failed").arg(server),
            huxTelvoraClientController::tr("The secure connection to %1 could not be set up: %2")
                .arg(server, error)));
        emit q->quitRequested();
        return;
    }
    const QByteArray fingerprint = huxTlsFingerprint::of(certificate);
    if (!mayAskUser) {
        refuseUnknownServer(fingerprint);
        return;
    }
    const bool accepted = askQuestion(huxClientMessageBox(
        huxClientMessageBox::TrustQuestion,
        huxTelvoraClientController::tr("Unknown server %1").arg(server),
        huxTelvoraClientController::tr(
            "This computer has not connected to %1 before. Its certificate has the SHA-256 "
            "fingerprint\n\n%2\n\nCompare it with the fingerprint your administrator gives you "
            "(the broker writes it in its log when it starts). Only when both are the same, "
            "trust this certificate and connect.\n\nTrust it?")
            .arg(server, huxTlsFingerprint::toText(fingerprint))));
    if (!accepted) {
        qCInfo(lcTelvoraApp).noquote() << "The certificate of" << server << "was not accepted";
        emit q->showMessage(
            huxTelvoraClientController::tr("The certificate of %1 was not accepted.").arg(server));
        emit q->connectionFailed();
        emit q->quitRequested();
        return;
    }
    trust.remember(brokerHost, brokerPort, fingerprint);
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::knownServerFingerprints,
                                             trust.knownFingerprints(), true);
    qCInfo(lcTelvoraApp).noquote() << "The user trusts" << server << "with the certificate"
                                   << huxTlsFingerprint::toText(fingerprint);
    connectToTarget();
}

void huxTelvoraClientControllerPrivate::refuseUnknownServer(const QByteArray &fingerprint)
{
    Q_Q(huxTelvoraClientController);
    const QString server = huxTrustedServerName(brokerHost, brokerPort);
    const QString fingerprintText = huxTlsFingerprint::toText(fingerprint);
    const QString refusal = huxTelvoraClientController::tr(
                                "This computer has not connected to %1 before, and without the "
                                "connect dialog nobody is asked whether to trust it. Its "
                                "certificate has the SHA-256 fingerprint %2. Compare it with the "
                                "fingerprint your administrator gives you (the broker writes it "
                                "in its log when it starts); only when both are the same, start "
                                "the client with --pin-fingerprint %2, or connect once through "
                                "the connect dialog and accept it there.")
                                .arg(server, fingerprintText);
    qCCritical(lcTelvoraApp).noquote() << refusal;
    emit q->showMessage(
        huxTelvoraClientController::tr("The certificate of %1 is not known.").arg(server));
    emit q->connectionFailed();
    reportFailure(huxClientMessageBox(
        huxClientMessageBox::Warning,
        huxTelvoraClientController::tr("Unknown server %1").arg(server), refusal));
    emit q->quitRequested();
}

bool huxTelvoraClientControllerPrivate::askQuestion(const huxClientMessageBox &question)
{
    if (questionPresenter)
        return questionPresenter(question);
    return question.ask();
}

QString huxTelvoraClientControllerPrivate::certificateAdvice() const
{
    switch (trust.basisFor(brokerHost, brokerPort)) {
    case huxServerTrust::KnownServer:
        return huxTelvoraClientController::tr(
                   "This computer accepted another certificate for %1 before. If your "
                   "administrator confirms that the server's certificate was replaced, remove "
                   "\"%2\" from the setting %3 (or start the client with --pin-fingerprint and "
                   "the new fingerprint) and connect again.")
            .arg(huxTrustedServerName(brokerHost, brokerPort),
                 huxServerTrust::serverKey(brokerHost, brokerPort),
                 huxSettings::Telvora::knownServerFingerprints.path());
    case huxServerTrust::PinnedFingerprint:
        return huxTelvoraClientController::tr(
                   "The fingerprint the client expects comes from --pin-fingerprint or the "
                   "setting %1; ask your administrator for the right one.")
            .arg(huxSettings::Telvora::tlsPinnedFingerprint.path());
    case huxServerTrust::SiteAuthority:
        return huxTelvoraClientController::tr(
                   "The client trusts certificates of the site's CA (--ca-certificate or the "
                   "setting %1) issued for the name it connects to; ask your administrator.")
            .arg(huxSettings::Telvora::tlsCaCertificate.path());
    case huxServerTrust::Plain:
    case huxServerTrust::Unknown:
        break;
    }
    return QString();
}

void huxTelvoraClientController::startBrokerContact()
{
    Q_D(huxTelvoraClientController);
    if (d->state != huxTelvoraClientControllerPrivate::Idle) {
        qCWarning(lcTelvoraApp) << "Bad State" << d->state;
        return;
    }
    emit showMessage(tr("Connecting to Telvora-Broker %1.").arg(d->brokerHost));
    d->state = huxTelvoraClientControllerPrivate::NegotiatingWithBroker;

    // the previous one may be the sender of the signal that brought us here
    if (d->brokerClient)
        d->brokerClient->deleteLater();
    d->brokerClient = new huxClientOfBroker;
    d->brokerClient->setParent(this);
    connect(d->brokerClient, &huxClientOfBroker::brokerNegotiationFinished, this,
            &huxTelvoraClientController::onBrokerNegotiationFinished);

    d->brokerClient->setBrokerAddress(d->brokerHost, d->brokerPort);
    d->brokerClient->setTlsPeerCheck(d->trust.checkFor(d->brokerHost, d->brokerPort));
    d->brokerClient->setClientDetails(d->clientType, d->clientSize);
    d->brokerClient->setOptionalParameter(
        QString::fromLatin1(huxClientOfBroker::OPTPARAM_ROOM_ID()), huxDesktopWidget::roomId());
    d->brokerClient->setOptionalParameter(QString::fromLatin1(huxClientOfBroker::OPTPARAM_DPI()),
                                          d->clientDpi);
    if (d->clientScreenSize.isValid())
        d->brokerClient->setOptionalParameter(
            QString::fromLatin1(huxClientOfBroker::OPTPARAM_SCREEN_SIZE()),
            QStringLiteral("%1x%2")
                .arg(d->clientScreenSize.width())
                .arg(d->clientScreenSize.height()));
    for (auto it = d->optionalParameters.cbegin(); it != d->optionalParameters.cend(); ++it)
        d->brokerClient->setOptionalParameter(it.key(), it.value());
    // in fields of the handshake of its own, never among the options
    if (!d->userName.isEmpty())
        d->brokerClient->setLogin(d->userName, d->password);
    d->brokerClient->initiateNegotiation();
}

void huxTelvoraClientController::onBrokerNegotiationFinished(int statusCode)
{
    Q_D(huxTelvoraClientController);
    if (statusCode != huxStandardMessages::NoError) {
        d->sessionId.clear();
        emit showMessage(tr("Broker connection failed."));
        emit connectionFailed();
        d->reportFailure(huxClientMessageBox(
            huxClientMessageBox::Warning,
            tr("Connection to Broker %1 failed")
                .arg(QStringLiteral("%1:%2").arg(d->brokerHost).arg(d->brokerPort)),
            statusCode == huxStandardMessages::ServerCertificateError
                ? QStringLiteral("%1\n\n%2")
                      .arg(d->brokerClient->errorString(), d->certificateAdvice())
                : brokerFailureText(statusCode, d->brokerClient->refusalText(),
                                    d->brokerClient->errorString(), d->clientType)));
        emit quitRequested();
        return;
    }

    emit showMessage(tr("Broker negotiation complete"));
    const huxClientOfBroker *broker = d->brokerClient;
    setServerCredentials(broker->telvoraServerHost(), broker->telvoraServerPort());
    d->sessionId = broker->sessionIdFromBroker();
    d->streamVersion = broker->telvoraServerStreamVersion();
    d->admissionSecret = broker->admissionSecret();
    // the session servers the broker starts show its own certificate
    d->sessionPeerCheck = d->trust.isPlain()
        ? huxTlsPeerCheck::plain()
        : huxTlsPeerCheck::pinned(broker->brokerFingerprint());
    if (d->streamVersion != IPacket::latestStreamVersion())
        qCDebug(lcTelvoraApp).noquote()
            << QStringLiteral("Using legacy stream version %1, latest is %2.")
                   .arg(d->streamVersion)
                   .arg(IPacket::latestStreamVersion());
    startThreads();
}

void huxTelvoraClientController::startThreads()
{
    Q_D(huxTelvoraClientController);
    if (!d->workers.isIdle()) {
        // A new attempt after a failed one: the old workers have done their
        // one connect, so they are stopped and replaced by fresh ones.
        d->disconnectWorkers();
        d->workers.stop(huxClientWorkerSet::StopWaitMs);
        d->createWorkers();
    }
    d->videoConnected = false;
    d->inputConnected = false;
    d->failureReported = false;
    d->serverCertificateRefusal.clear();
    d->videoEnded = false;
    d->quitPacketWait->stop();
    // a session that ended before leaves nothing to this one
    d->isQuitting = false;
    d->quitReason = 0;

    const QVariant sessionId =
        d->optionalParameters.value(QString::fromLatin1(huxClientOfBroker::OPTPARAM_SESSION_ID()));
    d->isNewSession = sessionId.toString().isEmpty();
    if (d->widget)
        d->widget->setViewMode(d->isNewSession ? huxTelvoraClientWidgetBase::NewSession
                                               : huxTelvoraClientWidgetBase::JoinedSession);
    emit showMessage(tr("Connecting to Telvora server %1.").arg(d->serverHost));

    d->workers.start(d->streamVersion, d->admissionSecret, d->sessionPeerCheck);
}

void huxTelvoraClientController::onVideoConnectionEstablished()
{
    Q_D(huxTelvoraClientController);
    d->videoConnected = true;
    qCDebug(lcTelvoraApp) << "Video connected";
    checkIfAllOk();
}

void huxTelvoraClientController::onInputConnectionEstablished()
{
    Q_D(huxTelvoraClientController);
    d->inputConnected = true;
    qCDebug(lcTelvoraApp) << "Input connected";
    checkIfAllOk();
}

void huxTelvoraClientController::checkIfAllOk()
{
    Q_D(huxTelvoraClientController);
    // A window only for a session that both connections hold: after the
    // attempt failed (one of them ended or gave up) or the session ended,
    // the other one coming up shows nothing.
    if (!d->videoConnected || !d->inputConnected || d->failureReported || d->isQuitting)
        return;
    d->state = huxTelvoraClientControllerPrivate::Connected;
    d->failuresInARow = 0;
    emit showMessage(tr("Connected to session %1").arg(d->sessionId));
    onWindowShow(true);
    emit connectedToServer();
}

void huxTelvoraClientController::onVideoConnectionFailed(int iCode)
{
    Q_D(huxTelvoraClientController);
    d->reportServerConnectionFailure(iCode);
}

void huxTelvoraClientController::onInputConnectionFailed(int iCode)
{
    Q_D(huxTelvoraClientController);
    d->reportServerConnectionFailure(iCode);
}

void huxTelvoraClientController::onWindowShow(bool isShown)
{
    Q_D(huxTelvoraClientController);
    if (!d->widget) {
        qCWarning(lcTelvoraApp) << "No window";
        return;
    }
    if (!isShown) {
        d->widget->hide();
        if (d->dialog)
            d->dialog->show();
        return;
    }
    d->widget->setSessionID(d->sessionId);
    qCDebug(lcTelvoraApp) << "Showing window";
    switch (d->windowMode) {
    case Qt::WindowNoState:
        d->widget->show();
        break;
    case Qt::WindowMaximized:
        d->widget->showMaximized();
        break;
    case Qt::WindowFullScreen:
        d->widget->showFullScreen();
        break;
    default:
        qCWarning(lcTelvoraApp) << "Invalid show mode";
        d->widget->show();
        break;
    }
    d->widget->render();
}

void huxTelvoraClientController::onCursorPacketReceived(int cursorType, int action)
{
    switch (action) {
    case 0:
        QGuiApplication::setOverrideCursor(cursorForType(cursorType));
        break;
    case 1:
        QGuiApplication::changeOverrideCursor(cursorForType(cursorType));
        break;
    case 2:
        QGuiApplication::restoreOverrideCursor();
        break;
    default:
        break;
    }
}

void huxTelvoraClientController::onQuitPacketReceived(int code)
{
    Q_D(huxTelvoraClientController);
    d->quitReason = code;
    if (d->videoEnded)
        displayQuitReasonAndExit();
}

void huxTelvoraClientController::displayQuitReasonAndExit()
{
    Q_D(huxTelvoraClientController);
    d->endSession(d->sessionEndMessage());
}

void huxTelvoraClientController::onTelvoraWindowVisibilityChanged(bool visible)
{
    Q_D(huxTelvoraClientController);
    if (visible || d->isQuitting)
        return;
    qCDebug(lcTelvoraApp) << "Window has been closed, quitting";
    d->endSessionForUser();
}

void huxTelvoraClientController::raiseWindowToFront()
{
    Q_D(huxTelvoraClientController);
    if (d->dialog && d->dialog->isVisible())
        huxDesktopWidget::raiseWidget(d->dialog.get());
    else if (d->widget)
        d->widget->raiseToFront();
}

void huxTelvoraClientController::parseArguments(const QStringList &args)
{
    qCDebug(lcTelvoraApp).noquote() << "Arguments received:" << argumentsForLog(args);
    const huxCommandLine::Parser commandLine(args);
    const QString url = commandLine.firstValue(QStringLiteral("--query"));
    QString uid;
    if (url.isEmpty())
        uid = commandLine.firstValue(huxCommandLine::opt::studyUid());
    else
        uid = QUrlQuery(QUrl(url)).queryItemValue(StudyUidQueryKey, QUrl::FullyDecoded);

    if (uid.isEmpty()) {
        qCDebug(lcTelvoraApp).noquote()
            << "Could not find any valid study instance uid in argument list:"
            << argumentsForLog(args);
        return;
    }
    emit studyOpenRequested(uid);
}

bool huxTelvoraClientController::eventFilter(QObject *watched, QEvent *event)
{
    Q_D(huxTelvoraClientController);
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(watched, event);

    const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
    qCWarning(lcTelvoraApp).noquote() << "fileOpen event received with url:" << urlForLog(url);
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (d->state == huxTelvoraClientControllerPrivate::Idle) {
        if (!d->dialog)
            showDialog();
        const huxBrokerQuery broker = huxBrokerQuery::read(items);
        if (!broker.host.isEmpty())
            d->dialog->setBrokerHost(broker.host);
        if (broker.port > 0)
            d->dialog->setBrokerPort(broker.port);
        for (const auto &item : broker.otherItems)
            setOptionalParameter(item.first, item.second);
        emit d->dialog->connectRequest();
    } else if (d->state == huxTelvoraClientControllerPrivate::Connected) {
        for (const auto &item : items) {
            if (item.first == StudyUidQueryKey) {
                if (!item.second.isEmpty())
                    emit studyOpenRequested(item.second);
                break;
            }
        }
    }
    return true;
}
