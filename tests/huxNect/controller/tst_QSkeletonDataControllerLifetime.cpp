// The skeleton data controller is a process-wide singleton with timers, a
// state machine and a receiver window: it must end with the application.

#include "QSkeletonDataController.h"
#include "applicationLifetimeCheck.h"

#include <QApplication>
#include <QTest>

class tst_QSkeletonDataControllerLifetime : public QObject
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
            { [](QWidget *receiver) { QSkeletonDataController::instance()->setReceiver(receiver); },
              &QSkeletonDataController::isSingletonNull });
    }
    QApplication application(argc, argv);
    tst_QSkeletonDataControllerLifetime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QSkeletonDataControllerLifetime.moc"
