// A second Connect after the server could not be reached. Waits out the
// 30 s of connect tries of the first attempt.

#include "controllerTestSupport.h"

#include "HeaderPacket.h"
#include "clientTestSupport.h"
#include "huxTelvoraClientController.h"
#include "huxTelvoraClientInitDialog.h"

#include <QAtomicInt>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

using namespace testSupport;

namespace {

// Counts the controller's note that the second connection's failure was
// the same failure as the first.
QAtomicInt repeatedFailureNotes;
QtMessageHandler previousHandler = nullptr;

void countRepeatedFailureNotes(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    if (message.contains(QLatin1String("other connection to the Telvora server failed as well")))
        repeatedFailureNotes.ref();
    previousHandler(type, context, message);
}

} // namespace

class tst_huxTelvoraClientControllerRetry : public QObject
{
    Q_OBJECT

private slots:
    void connectAgainAfterTheServerFailed();
};

void tst_huxTelvoraClientControllerRetry::connectAgainAfterTheServerFailed()
{
    const quint16 port = unusedPort();
    QVERIFY(port);
    // Held, unlistened, while nobody may answer: no other program on this
    // busy machine listens on the port meanwhile, and no try of the client
    // leaves from it (a connection of the socket to itself), so every try
    // is refused.
    QTcpSocket reservation;
    QVERIFY(reservation.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress));

    testSessionWindow window;
    window.resize(320, 240);
    messageBoxLog boxes;
    huxTelvoraClientController controller;
    controller.setServerTrust(plainProtocolTrust());
    controller.setMessageBoxPresenter(boxes.presenter());
    controller.setTelvoraClientWidget(&window);
    controller.setBypassBroker(true);
    controller.setBrokerHost(QStringLiteral("127.0.0.1"));
    controller.setBrokerPort(port);
    controller.setMaxFrameRate(24);
    // as the client program does in dialog mode
    QObject::connect(&controller, &huxTelvoraClientController::quitRequested, &controller, [&] {
        controller.resetDialog();
        controller.showDialog();
    });
    QSignalSpy quitRequested(&controller, &huxTelvoraClientController::quitRequested);
    QSignalSpy failed(&controller, &huxTelvoraClientController::connectionFailed);
    QSignalSpy connected(&controller, &huxTelvoraClientController::connectedToServer);
    QSignalSpy forceQuit(&controller, &huxTelvoraClientController::forceQuit);
    previousHandler = qInstallMessageHandler(countRepeatedFailureNotes);
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
    controller.showDialogAndStartConnect();

    // both connections give up: one failure, one box
    QTRY_COMPARE_WITH_TIMEOUT(quitRequested.count(), 1, 45000);
    QTRY_COMPARE(repeatedFailureNotes.loadAcquire(), 1);
    QCOMPARE(quitRequested.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.at(0).kind(), huxClientMessageBox::Warning);
    QCOMPARE(boxes.at(0).title(), QStringLiteral("Connection to Telvora server failed"));
    QCOMPARE(boxes.at(0).text(),
             QStringLiteral("Telvora was unable to connect to the Telvora server 127.0.0.1:%1")
                 .arg(port));

    huxTelvoraClientInitDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<huxTelvoraClientInitDialog *>(widget))
            dialog = found;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->status(), huxTelvoraClientInitDialog::Idle);
    // the words of the box stay in the dialog
    QCOMPARE(dialog->failureText(),
             QStringLiteral("Connection to Telvora server failed: Telvora was unable to connect "
                            "to the Telvora server 127.0.0.1:%1")
                 .arg(port));

    // the server is there now; Connect takes a press once its pause has passed
    reservation.abort();
    scriptedServer server(IPacket::latestStreamVersion());
    QVERIFY(server.listen(port));
    auto *connectButton = dialog->findChild<QPushButton *>(QStringLiteral("connectBt"));
    QVERIFY(dialog->isConnectHeld());
    QVERIFY(!connectButton->isEnabled());
    emit dialog->connectRequest(); // as a file-open event would ask
    QCOMPARE(dialog->status(), huxTelvoraClientInitDialog::Idle);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isConnectHeld() && connectButton->isEnabled(), 10000);
    QVERIFY(!server.connection(IPacket::VideoStreamType));

    // the second attempt opens both connections anew
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QCOMPARE(dialog->failureText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    QVERIFY(window.isVisible());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(forceQuit.count(), 0);

    // the fresh workers have the same identity and wishes
    QTRY_VERIFY(server.connection(IPacket::VideoStreamType)
                && server.connection(IPacket::InputStreamType));
    const QList<IPacketSharedPointer> videoPackets = server.packets(IPacket::VideoStreamType);
    const QList<IPacketSharedPointer> inputPackets = server.packets(IPacket::InputStreamType);
    const auto &video = static_cast<const HeaderPacket &>(*videoPackets.first());
    const auto &input = static_cast<const HeaderPacket &>(*inputPackets.first());
    QCOMPARE(video.maxFrameRate(), 24);
    QCOMPARE(video.clientUuid(), input.clientUuid());
}

QTEST_MAIN(tst_huxTelvoraClientControllerRetry)
#include "tst_huxTelvoraClientControllerRetry.moc"
