// Leaving while the session server cannot be reached: the threads are still
// in their connect tries when the controller goes.

#include "controllerTestSupport.h"

#include "huxTelvoraClientController.h"
#include "huxTelvoraClientInitDialog.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class tst_controllerShutdown : public QObject
{
    Q_OBJECT

private slots:
    void quitWhileTheServerIsUnreachable_data();
    void quitWhileTheServerIsUnreachable();
};

void tst_controllerShutdown::quitWhileTheServerIsUnreachable_data()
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

void tst_controllerShutdown::quitWhileTheServerIsUnreachable()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, waitMs);

    testSessionWindow window;
    window.resize(320, 240);
    messageBoxLog boxes;
    auto controller = std::make_unique<huxTelvoraClientController>();
    controller->setMessageBoxPresenter(boxes.presenter());
    controller->setTelvoraClientWidget(&window);
    controller->setBypassBroker(true);
    controller->setBrokerHost(host);
    controller->setBrokerPort(port);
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

    // the program quits: the controller goes, and with it its threads
    QElapsedTimer clock;
    clock.start();
    controller.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(connectionFailed.count(), 0);
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(tst_controllerShutdown)
#include "tst_controllerShutdown.moc"
