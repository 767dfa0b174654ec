// The controller straight against a scripted session server: connecting,
// cursor packets, the end of a session and requests to open a study.

#include "controllerTestSupport.h"

#include "CursorPacket.h"
#include "HeaderPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "ViewerPacket.h"
#include "clientTestSupport.h"
#include "huxAdmissionSecret.h"
#include "huxClientOfBroker.h"
#include "huxCommandLine.h"
#include "huxCursors.h"
#include "huxTelvoraClientController.h"
#include "huxTelvoraClientController_p.h"
#include "huxTelvoraClientInitDialog.h"
#include "huxTvrInputSender.h"
#include "huxVideoDecoderWorker.h"
#include "huxVideoReceiverWorker.h"

#include <QFileOpenEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

QImage cursorImage(const QCursor &cursor)
{
    return cursor.pixmap().toImage();
}

} // namespace

class tst_huxTelvoraClientController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bypassConnectsStraightToTheServer_data();
    void bypassConnectsStraightToTheServer();
    void cursorPackets_data();
    void cursorPackets();
    void quitReasonShownWhenTheServerClosesVideo_data();
    void quitReasonShownWhenTheServerClosesVideo();
    void oneBoxForOneEnd_data();
    void oneBoxForOneEnd();
    void invisibleWindowEndsTheSessionOnce();
    void connectionEndedBeforeTheOtherCameUp_data();
    void connectionEndedBeforeTheOtherCameUp();
    void fullSessionIsToldBeforeTheSessionCameUp_data();
    void fullSessionIsToldBeforeTheSessionCameUp();
    void viewerPacketsReachTheWindow();
    void studyFromArguments_data();
    void studyFromArguments();
    void fileOpenBeforeAndDuringTheSession();

private:
    // connects m_controller in bypass mode to m_server
    bool connectSession();

    std::unique_ptr<scriptedServer> m_server;
    std::unique_ptr<testSessionWindow> m_window;
    std::unique_ptr<messageBoxLog> m_boxes;
    std::unique_ptr<huxTelvoraClientController> m_controller;
};

void tst_huxTelvoraClientController::init()
{
    m_server = std::make_unique<scriptedServer>(IPacket::latestStreamVersion());
    QVERIFY(m_server->listen());
    m_window = std::make_unique<testSessionWindow>();
    m_window->resize(640, 480);
    m_boxes = std::make_unique<messageBoxLog>();
    m_controller = std::make_unique<huxTelvoraClientController>();
    m_controller->setServerTrust(plainProtocolTrust());
    m_controller->setMessageBoxPresenter(m_boxes->presenter());
    m_controller->setTelvoraClientWidget(m_window.get());
    m_controller->setBypassBroker(true);
    m_controller->setBrokerHost(QStringLiteral("127.0.0.1"));
    m_controller->setBrokerPort(m_server->port());
}

void tst_huxTelvoraClientController::cleanup()
{
    m_controller.reset();
    m_window.reset();
    m_server.reset();
    m_boxes.reset();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool tst_huxTelvoraClientController::connectSession()
{
    QSignalSpy connected(m_controller.get(), &huxTelvoraClientController::connectedToServer);
    m_controller->initialize();
    // the server may read the headers after the client reported them written
    return connected.wait(10000) && QTest::qWaitFor([this] {
               return m_server->connection(IPacket::InputStreamType)
                   && m_server->connection(IPacket::VideoStreamType);
           });
}

void tst_huxTelvoraClientController::bypassConnectsStraightToTheServer_data()
{
    QTest::addColumn<bool>("hasSessionId");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<int>("viewMode");

    QTest::newRow("new session") << false << QString()
                                 << int(huxTelvoraClientWidgetBase::NewSession);
    QTest::newRow("empty session id")
        << true << QString() << int(huxTelvoraClientWidgetBase::NewSession);
    QTest::newRow("joining 12345678")
        << true << "12345678" << int(huxTelvoraClientWidgetBase::JoinedSession);
}

void tst_huxTelvoraClientController::bypassConnectsStraightToTheServer()
{
    QFETCH(bool, hasSessionId);
    QFETCH(QString, sessionId);
    QFETCH(int, viewMode);

    if (hasSessionId)
        m_controller->setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                           sessionId);
    m_controller->setWindowMode(Qt::WindowMaximized);
    const QByteArray secret = huxAdmissionSecret::generate();
    m_controller->setAdmissionSecret(secret);
    QSignalSpy messages(m_controller.get(), &huxTelvoraClientController::showMessage);
    QSignalSpy failures(m_controller.get(), &huxTelvoraClientController::connectionFailed);
    QVERIFY(connectSession());

    // no broker: the first message names the server, which is the broker address
    QVERIFY(messages.count() >= 2);
    QCOMPARE(messages.at(0).at(0).toString(),
             QStringLiteral("Connecting to Telvora server 127.0.0.1."));
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Connected to session "));
    QCOMPARE(failures.count(), 0);
    QCOMPARE(int(m_window->viewMode()), viewMode);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->windowState() & Qt::WindowMaximized);

    // both streams at the newest version, for one client, with its secret
    const QList<IPacketSharedPointer> inputPackets = m_server->packets(IPacket::InputStreamType);
    const QList<IPacketSharedPointer> videoPackets = m_server->packets(IPacket::VideoStreamType);
    QVERIFY(!inputPackets.isEmpty() && !videoPackets.isEmpty());
    const auto &input = static_cast<const HeaderPacket &>(*inputPackets.first());
    const auto &video = static_cast<const HeaderPacket &>(*videoPackets.first());
    QVERIFY(!input.clientUuid().isNull());
    QCOMPARE(video.clientUuid(), input.clientUuid());
    QCOMPARE(input.admissionSecret(), secret);
    QCOMPARE(video.admissionSecret(), secret);
}

void tst_huxTelvoraClientController::cursorPackets_data()
{
    QTest::addColumn<QList<QPoint>>("packets"); // cursor type, action
    QTest::addColumn<int>("depth"); // override cursors stacked afterwards
    QTest::addColumn<QCursor>("top");

    using Packets = QList<QPoint>;
    QTest::newRow("point pushed") << Packets { { 9, 0 } } << 1 << hux::cursors::pointCursor();
    QTest::newRow("point pushed and popped") << Packets { { 9, 0 }, { 9, 2 } } << 0 << QCursor();
    QTest::newRow("unknown type pushes the arrow")
        << Packets { { 20, 0 } } << 1 << QCursor(Qt::ArrowCursor);
    QTest::newRow("zoom pushed") << Packets { { 5, 0 } } << 1 << QCursor(Qt::ClosedHandCursor);
    QTest::newRow("changed to cobb angle")
        << Packets { { 1, 0 }, { 14, 1 } } << 1 << hux::cursors::cobbAngleCursor();
    QTest::newRow("two pushed, one popped")
        << Packets { { 7, 0 }, { 13, 0 }, { 0, 2 } } << 1 << hux::cursors::measureCursor();
    QTest::newRow("unknown action ignored") << Packets { { 9, 5 } } << 0 << QCursor();
}

void tst_huxTelvoraClientController::cursorPackets()
{
    QFETCH(QList<QPoint>, packets);
    QFETCH(int, depth);
    QFETCH(QCursor, top);

    QVERIFY(connectSession());
    std::vector<std::unique_ptr<CursorPacket>> owned;
    QList<const IPacket *> stream;
    for (const QPoint &entry : packets) {
        auto packet = std::make_unique<CursorPacket>();
        packet->setCursorType(quint16(entry.x()));
        packet->setActionType(quint16(entry.y()));
        stream.append(packet.get());
        owned.push_back(std::move(packet));
    }
    // a last push marks when the packets before it have been applied
    CursorPacket marker;
    marker.setCursorType(12);
    marker.setActionType(0);
    stream.append(&marker);
    QVERIFY(m_server->send(IPacket::InputStreamType, stream));

    QTRY_VERIFY(QGuiApplication::overrideCursor()
                && cursorImage(*QGuiApplication::overrideCursor())
                    == cursorImage(hux::cursors::bboxCursor()));
    QGuiApplication::restoreOverrideCursor();

    int stacked = 0;
    QList<QCursor> seen;
    while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
        seen.append(*cursor);
        QGuiApplication::restoreOverrideCursor();
        ++stacked;
    }
    QCOMPARE(stacked, depth);
    if (depth > 0) {
        QCOMPARE(seen.first().shape(), top.shape());
        if (top.shape() == Qt::BitmapCursor)
            QCOMPARE(cursorImage(seen.first()), cursorImage(top));
    }
}

void tst_huxTelvoraClientController::quitReasonShownWhenTheServerClosesVideo_data()
{
    QTest::addColumn<int>("reason"); // 0: no quit packet
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const QString closed = QStringLiteral("Session closed");
    QTest::newRow("inactivity") << 1 << closed
                                << "Your session has been closed due to long inactivity.\n"
                                   "Thank you for using Telvora!";
    QTest::newRow("sharing client left")
        << 2 << closed
        << "Your session has been closed because the person sharing it with you closed it.\n"
           "Thank you for using Telvora!";
    QTest::newRow("session full") << 3 << "Session full"
                                  << "This session already has as many viewers as it can take, "
                                     "so you could not join it.\nPlease try again when one of "
                                     "them has left.";
    // the server's address starts the text
    QTest::newRow("connection dropped")
        << 0 << QStringLiteral("Session ended")
        << " ended the session without giving a reason: its session server was stopped (as "
           "when its broker is shut down) or it failed.";
}

void tst_huxTelvoraClientController::quitReasonShownWhenTheServerClosesVideo()
{
    QFETCH(int, reason);
    QFETCH(QString, title);
    QFETCH(QString, text);

    QVERIFY(connectSession());
    QSignalSpy forceQuit(m_controller.get(), &huxTelvoraClientController::forceQuit);
    QSignalSpy quitRequested(m_controller.get(), &huxTelvoraClientController::quitRequested);
    if (reason) {
        QuitPacket quit;
        quit.setQuitReason(quint16(reason));
        QVERIFY(m_server->send(IPacket::InputStreamType, { &quit }));
    }
    // As the server does it, only the video connection ends; that alone ends
    // the session, with its reason, and the program may show its dialog again.
    m_server->connection(IPacket::VideoStreamType)->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(quitRequested.count(), 1, 10000);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(forceQuit.count(), 0);

    // the client closes the input connection; its end starts nothing more
    QTRY_VERIFY(m_server->connection(IPacket::InputStreamType)->state()
                == QAbstractSocket::UnconnectedState);
    QCoreApplication::processEvents();
    QCOMPARE(quitRequested.count(), 1);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->at(0).title(), title);
    if (reason == 0) {
        QCOMPARE(m_boxes->at(0).kind(), huxClientMessageBox::Warning);
        QCOMPARE(m_boxes->at(0).text(),
                 QStringLiteral("The Telvora server 127.0.0.1:%1").arg(m_server->port()) + text);
        return;
    }
    QCOMPARE(m_boxes->at(0).kind(), huxClientMessageBox::SessionClosed);
    QCOMPARE(m_boxes->at(0).text(), text);
}

void tst_huxTelvoraClientController::oneBoxForOneEnd_data()
{
    // the workers' news after the session came up, in the order the controller gets it
    QTest::addColumn<QStringList>("news");
    QTest::addColumn<QString>("title");

    QTest::newRow("silence, then the server's end")
        << QStringList { "lost", "video ended", "input ended" }
        << QStringLiteral("Connection to Telvora server lost");
    QTest::newRow("the server's end, then silence")
        << QStringList { "input ended", "lost", "video ended" } << QStringLiteral("Session ended");
    QTest::newRow("an unusable decoder, then the server's end")
        << QStringList { "no decoder", "input ended", "lost" }
        << QStringLiteral("Video decoder unusable");
}

// Whatever ends a session, and whatever reports its end after that, the
// user sees one box, which says what ended it first; then the controller is
// ready for a new session, which comes up as the first did.
void tst_huxTelvoraClientController::oneBoxForOneEnd()
{
    QFETCH(QStringList, news);
    QFETCH(QString, title);

    QVERIFY(connectSession());
    QSignalSpy forceQuit(m_controller.get(), &huxTelvoraClientController::forceQuit);
    QSignalSpy quitRequested(m_controller.get(), &huxTelvoraClientController::quitRequested);
    huxClientWorkerSet &workers =
        huxTelvoraClientControllerPrivate::get(m_controller.get())->workers;
    QPointer<huxTvrInputSender> input = workers.inputSender();
    QPointer<huxVideoReceiverWorker> video = workers.receiver();
    QPointer<huxVideoDecoderWorker> decoder = workers.decoderWorker();
    for (const QString &item : qAsConst(news)) {
        // a worker whose thread ended is gone, and tells nothing more
        if (item == QLatin1String("lost") && video)
            emit video->connectionLost(huxVideoReceiverWorker::SilenceLimitMs);
        else if (item == QLatin1String("video ended") && video)
            emit video->disconnected();
        else if (item == QLatin1String("input ended") && input)
            emit input->disconnected();
        else if (item == QLatin1String("no decoder") && decoder)
            emit decoder->streamNeedsOtherDecoder(QStringLiteral("image"));
    }
    QTRY_COMPARE(quitRequested.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(quitRequested.count(), 1);
    QCOMPARE(forceQuit.count(), 0);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->at(0).kind(), huxClientMessageBox::Warning);
    QCOMPARE(m_boxes->at(0).title(), title);

    // the next session, on fresh connections, shows the window again
    m_server = std::make_unique<scriptedServer>(IPacket::latestStreamVersion());
    QVERIFY(m_server->listen());
    m_controller->setBrokerPort(m_server->port());
    QVERIFY(connectSession());
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(m_boxes->count(), 1);
}

void tst_huxTelvoraClientController::invisibleWindowEndsTheSessionOnce()
{
    QVERIFY(connectSession());
    QSignalSpy forceQuit(m_controller.get(), &huxTelvoraClientController::forceQuit);

    // a window-state change while the window is hidden reports it invisible
    m_window->hide();
    m_window->setWindowState(Qt::WindowMinimized);
    QCOMPARE(forceQuit.count(), 1);
    m_window->setWindowState(Qt::WindowNoState);
    // the server sees the client go; its end does not start a second shut-down
    QTRY_VERIFY(m_server->connection(IPacket::InputStreamType)->state()
                == QAbstractSocket::UnconnectedState);
    QTest::qWait(100);
    QCOMPARE(forceQuit.count(), 1);
    QCOMPARE(m_boxes->count(), 0);
}

void tst_huxTelvoraClientController::connectionEndedBeforeTheOtherCameUp_data()
{
    // the workers' news, in the order the controller gets it
    QTest::addColumn<QStringList>("news");
    QTest::addColumn<bool>("sessionShown");

    QTest::newRow("input ended, then video came up")
        << QStringList { "input up", "input ended", "video up" } << false;
    QTest::newRow("video ended, then input came up")
        << QStringList { "video up", "video ended", "input up" } << false;
    QTest::newRow("both up, then input ended")
        << QStringList { "input up", "video up", "input ended" } << true;
}

// A server whose session is ending closes a connection as soon as it came:
// the client shows a window only for a session that both connections held,
// whichever of their news reaches it first.
void tst_huxTelvoraClientController::connectionEndedBeforeTheOtherCameUp()
{
    QFETCH(QStringList, news);
    QFETCH(bool, sessionShown);

    huxClientWorkerSet &workers =
        huxTelvoraClientControllerPrivate::get(m_controller.get())->workers;
    huxTvrInputSender *input = workers.inputSender();
    huxVideoReceiverWorker *video = workers.receiver();
    QSignalSpy connected(m_controller.get(), &huxTelvoraClientController::connectedToServer);
    QSignalSpy forceQuit(m_controller.get(), &huxTelvoraClientController::forceQuit);
    QSignalSpy quitRequested(m_controller.get(), &huxTelvoraClientController::quitRequested);
    QSignalSpy messages(m_controller.get(), &huxTelvoraClientController::showMessage);
    for (const QString &item : qAsConst(news)) {
        if (item == QLatin1String("input up"))
            emit input->connectionEstablished();
        else if (item == QLatin1String("input ended"))
            emit input->disconnected();
        else if (item == QLatin1String("video up"))
            emit video->connectionEstablished();
        else if (item == QLatin1String("video ended"))
            emit video->disconnected();
    }
    QCoreApplication::processEvents();

    QVERIFY(!m_window->isVisible());
    QCOMPARE(connected.count(), sessionShown ? 1 : 0);
    if (sessionShown) {
        // the session ended as sessions end, in a box that says so
        QCOMPARE(forceQuit.count(), 0);
        QCOMPARE(quitRequested.count(), 1);
        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->at(0).title(), QStringLiteral("Session ended"));
        return;
    }
    // the attempt failed as a connection fails
    QCOMPARE(forceQuit.count(), 0);
    QCOMPARE(quitRequested.count(), 1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(),
             QStringLiteral("Telvora server connection failed."));
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->at(0).title(), QStringLiteral("Connection to Telvora server failed"));
}

void tst_huxTelvoraClientController::fullSessionIsToldBeforeTheSessionCameUp_data()
{
    QTest::addColumn<QStringList>("news");

    QTest::newRow("the input connection ends")
        << QStringList { "input up", "full", "input ended", "video up" };
    QTest::newRow("the video connection ends")
        << QStringList { "input up", "full", "video ended", "input ended" };
}

// A session server turns a client away as soon as the client's header came:
// the client tells the user why, whether or not its other connection is up,
// and ends as a session ends (the program may show its dialog again).
void tst_huxTelvoraClientController::fullSessionIsToldBeforeTheSessionCameUp()
{
    QFETCH(QStringList, news);

    huxClientWorkerSet &workers =
        huxTelvoraClientControllerPrivate::get(m_controller.get())->workers;
    huxTvrInputSender *input = workers.inputSender();
    huxVideoReceiverWorker *video = workers.receiver();
    QSignalSpy connected(m_controller.get(), &huxTelvoraClientController::connectedToServer);
    QSignalSpy forceQuit(m_controller.get(), &huxTelvoraClientController::forceQuit);
    QSignalSpy quitRequested(m_controller.get(), &huxTelvoraClientController::quitRequested);
    for (const QString &item : qAsConst(news)) {
        if (item == QLatin1String("input up"))
            emit input->connectionEstablished();
        else if (item == QLatin1String("full"))
            emit input->quitPacketReceived(QuitPacket::QuitOnSessionFull);
        else if (item == QLatin1String("input ended"))
            emit input->disconnected();
        else if (item == QLatin1String("video up"))
            emit video->connectionEstablished();
        else if (item == QLatin1String("video ended"))
            emit video->disconnected();
    }
    QCoreApplication::processEvents();

    QVERIFY(!m_window->isVisible());
    QCOMPARE(connected.count(), 0);
    QCOMPARE(forceQuit.count(), 0);
    QCOMPARE(quitRequested.count(), 1);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->at(0).kind(), huxClientMessageBox::SessionClosed);
    QCOMPARE(m_boxes->at(0).title(), QStringLiteral("Session full"));
}

void tst_huxTelvoraClientController::viewerPacketsReachTheWindow()
{
    QVERIFY(connectSession());
    ViewerPacket joined;
    joined.setChange(ViewerPacket::ViewerJoined);
    joined.setViewerCount(2);
    QVERIFY(m_server->send(IPacket::InputStreamType, { &joined }));

    QLabel *notice = nullptr;
    QTRY_VERIFY((notice = m_window->findChild<QLabel *>(QStringLiteral("viewerNotice"))));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("A viewer joined this session (2 watching)"));
}

void tst_huxTelvoraClientController::studyFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("studyUid"); // empty: none found

    const QString program = QStringLiteral("telvora-client");
    const QString query = QStringLiteral("--query");
    const QString studyOption = huxCommandLine::opt::studyUid();
    QTest::newRow("query with studyuid")
        << QStringList { program, query, "telvora://open?a=1&studyuid=1.2.3&studyuid=9" }
        << "1.2.3";
    QTest::newRow("encoded value")
        << QStringList { program, query, "telvora://open?studyuid=1.2%2E840" } << "1.2.840";
    QTest::newRow("query without a value")
        << QStringList { program, studyOption, "4.5", query } << "4.5";
    QTest::newRow("query without studyuid")
        << QStringList { program, query, "telvora://open?StudyUID=1.2.3", studyOption, "4.5" }
        << QString();
    QTest::newRow("study option") << QStringList { program, studyOption, "7.8.9" } << "7.8.9";
    QTest::newRow("study option last") << QStringList { program, studyOption } << QString();
    QTest::newRow("option as the program name")
        << QStringList { studyOption, "7.8.9" } << QString();
}

void tst_huxTelvoraClientController::studyFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, studyUid);

    QSignalSpy requests(m_controller.get(), &huxTelvoraClientController::studyOpenRequested);
    m_controller->parseArguments(arguments);
    if (studyUid.isEmpty()) {
        QCOMPARE(requests.count(), 0);
    } else {
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first().first().toString(), studyUid);
    }
}

void tst_huxTelvoraClientController::fileOpenBeforeAndDuringTheSession()
{
    m_controller->setBrokerHost(QStringLiteral("broker.example.org"));
    m_controller->setBrokerPort(1);
    QSignalSpy connected(m_controller.get(), &huxTelvoraClientController::connectedToServer);
    QSignalSpy requests(m_controller.get(), &huxTelvoraClientController::studyOpenRequested);

    // before the session: the URL's broker address and options start it
    QFileOpenEvent beforeSession(
        QUrl(QStringLiteral("telvora://open?brokerHost=127.0.0.1&brokerPort=%1"
                            "&studyuid=1.2.3")
                 .arg(m_server->port())));
    QVERIFY(m_controller->eventFilter(m_window.get(), &beforeSession));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    QCOMPARE(requests.count(), 0);
    huxTelvoraClientInitDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<huxTelvoraClientInitDialog *>(widget))
            dialog = found;
    }
    QVERIFY(dialog);
    QCOMPARE(dialog->brokerHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog->brokerPort(), int(m_server->port()));

    // during the session: the study goes to the server
    QFileOpenEvent duringSession(QUrl(QStringLiteral("telvora://open?studyuid=4.5.6")));
    QVERIFY(m_controller->eventFilter(m_window.get(), &duringSession));
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.first().first().toString(), QStringLiteral("4.5.6"));
    const auto studiesReceived = [this] {
        QList<QByteArray> studies;
        for (const IPacketSharedPointer &packet : m_server->packets(IPacket::InputStreamType)) {
            if (packet->type() == IPacket::StudyPacketType)
                studies.append(static_cast<const StudyPacket &>(*packet).studyInstanceUID());
        }
        return studies;
    };
    QTRY_COMPARE(studiesReceived(), QList<QByteArray> { "4.5.6" });

    // other events pass
    QEvent other(QEvent::User);
    QVERIFY(!m_controller->eventFilter(m_window.get(), &other));
}

QTEST_MAIN(tst_huxTelvoraClientController)
#include "tst_huxTelvoraClientController.moc"
