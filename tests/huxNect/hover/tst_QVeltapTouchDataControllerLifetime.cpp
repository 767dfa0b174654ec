// The hover data controller is a process-wide singleton with timers, a
// state machine and a receiver window: it must end with the application.

#include "QVeltapTouchDataController.h"
#include "applicationLifetimeCheck.h"

#include <QApplication>
#include <QTest>

class tst_QVeltapTouchDataControllerLifetime : public QObject
{
    Q_OBJECT
private slots:
    void endsWithTheApplication() { applicationLifetimeCheck::verifyEndsWithTheApplication(); }
};

int main(int argc, char **argv)
{
    if (applicationLifetimeCheck::isChild(argc, argv)) {
        return applicationLifetimeCheck::runChild(
            argc, argv,
            { [](QWidget *receiver) {
                 QVeltapTouchDataController::instance()->setReceiver(receiver);
             },
              &QVeltapTouchDataController::isSingletonNull });
    }
    QApplication application(argc, argv);
    tst_QVeltapTouchDataControllerLifetime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QVeltapTouchDataControllerLifetime.moc"
