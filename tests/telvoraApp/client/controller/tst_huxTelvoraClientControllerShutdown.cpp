// Leaving while the session server cannot be reached: the threads are still
// in their connect tries when the controller goes.

#include "controllerTestSupport.h"

#include "FramePacket.h"
#include "clientTestSupport.h"
#include "huxAbstractVideoDecoderFactory.h"
#include "huxSharedImageBuffer.h"
#include "huxTelvoraClientController.h"
#include "huxTelvoraClientInitDialog.h"
#include "messageRecorder.h"
#include "nullVideoDecoder.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

// The longest the controller's destructor may wait for its threads: 1000 ms
// for each of the three. The tests' clocks guard against a hang at ten times
// that.
constexpr int ThreadsStopWaitMs = 3 * 1000;

QSemaphore decodeEntered;
QSemaphore decodeReleased;
QAtomicInt liveDecoders;

// Registered as the Quick Sync plug-in: its decode call does not return
// until the test releases it, as a hung driver call would.
class blockingDecoder : public nullVideoDecoder
{
public:
    blockingDecoder() { liveDecoders.ref(); }
    ~blockingDecoder() override { liveDecoders.deref(); }
    int update() override
    {
        decodeEntered.release();
        decodeReleased.acquire();
        return 0;
    }
    QSize frameSize() const override { return QSize(64, 48); }
};

huxAbstractVideoDecoder *createBlockingDecoder()
{
    return new blockingDecoder;
}

} // namespace

class tst_huxTelvoraClientControllerShutdown : public QObject
{
    Q_OBJECT

private slots:
    void quitWhileTheServerIsUnreachable_data();
    void quitWhileTheServerIsUnreachable();
    void stuckDecoderDoesNotHoldTheExit();
};

void tst_huxTelvoraClientControllerShutdown::quitWhileTheServerIsUnreachable_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("waitMs"); // before Quit is pressed

    // refused at once: the connect loop pauses between its tries
    QTest::newRow("refused, in the pause") << "127.0.0.1" << int(unusedPort()) << 300;
    QTest::newRow("refused, at once") << "127.0.0.1" << int(unusedPort()) << 0;
    // an address reserved for documentation: each try waits, or fails at once
    QTest::newRow("no route") << "192.0.2.1" << 9 << 300;
}

void tst_huxTelvoraClientControllerShutdown::quitWhileTheServerIsUnreachable()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, waitMs);

    testSessionWindow window;
    window.resize(320, 240);
    messageBoxLog boxes;
    auto controller = bypassingController(&window, boxes, host, port);
    QSignalSpy forceQuit(controller.get(), &huxTelvoraClientController::forceQuit);
    QSignalSpy connectionFailed(controller.get(), &huxTelvoraClientController::connectionFailed);
    controller->showDialogAndStartConnect();
    QTest::qWait(waitMs);

    huxTelvoraClientInitDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<huxTelvoraClientInitDialog *>(widget))
            dialog = found;
    }
    QVERIFY(dialog);
    QCOMPARE(dialog->status(), huxTelvoraClientInitDialog::Connecting);
    QPushButton *quit = dialog->findChild<QPushButton *>(QStringLiteral("quitButton"));
    QVERIFY(quit);
    QTest::mouseClick(quit, Qt::LeftButton);
    QCOMPARE(forceQuit.count(), 1);

    // The program quits: the controller goes, and with it its threads. They
    // end when asked to, in their connect tries or the pauses between them:
    // a thread that did not would be waited for and then left running, which
    // the controller reports.
    {
        testSupport::messageRecorder messages;
        QElapsedTimer clock;
        clock.start();
        controller.reset();
        QVERIFY2(clock.elapsed() < 10 * ThreadsStopWaitMs,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(messages.matching(QtCriticalMsg, QString()).size(), 0);
    }
    QCOMPARE(connectionFailed.count(), 0);
    QCOMPARE(boxes.count(), 0);
}

void tst_huxTelvoraClientControllerShutdown::stuckDecoderDoesNotHoldTheExit()
{
    QVERIFY(huxAbstractVideoDecoderFactory::instance()->registerDecoderType(
        QStringLiteral("quickSyncDecoder"), createBlockingDecoder));
    scriptedServer server(IPacket::latestStreamVersion());
    QVERIFY(server.listen());
    testSessionWindow window;
    window.resize(320, 240);
    messageBoxLog boxes;
    auto controller =
        bypassingController(&window, boxes, QStringLiteral("127.0.0.1"), server.port());
    // the decoder writes into it: it must stay while the decoder lives
    auto pictures = QSharedPointer<huxSharedImageBuffer>::create();
    const QWeakPointer<huxSharedImageBuffer> picturesLeft = pictures;
    controller->setSharedImageBuffer(pictures);
    pictures.reset();
    QSignalSpy connected(controller.get(), &huxTelvoraClientController::connectedToServer);
    controller->initialize();
    QVERIFY(connected.wait(10000));
    QTRY_VERIFY(server.connection(IPacket::VideoStreamType));

    // one frame sends the decoder thread into the call that never returns
    FramePacket frame;
    frame.setData(QByteArray(16, 'h'));
    frame.setFrameSize(QSize(64, 48));
    frame.setWindowSize(QSize(64, 48));
    QVERIFY(server.send(IPacket::VideoStreamType, { &frame }));
    QVERIFY(decodeEntered.tryAcquire(1, 10000));

    // the program goes all the same, naming the stuck worker
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^The decoder worker is stuck: its thread "
                                            "telvoraDecoder did not end within 1000 ms"));
    QElapsedTimer clock;
    clock.start();
    controller.reset();
    QVERIFY2(clock.elapsed() < 10 * ThreadsStopWaitMs,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(liveDecoders.loadAcquire(), 1);
    QVERIFY(!picturesLeft.isNull());

    // once the call returns, the thread ends and takes its worker with it
    decodeReleased.release();
    QTRY_COMPARE(liveDecoders.loadAcquire(), 0);
    QTRY_VERIFY(picturesLeft.isNull());
}

QTEST_MAIN(tst_huxTelvoraClientControllerShutdown)
#include "tst_huxTelvoraClientControllerShutdown.moc"
