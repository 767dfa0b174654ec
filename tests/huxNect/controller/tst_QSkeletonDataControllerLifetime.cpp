// The skeleton data controller is a process-wide singleton with timers, a
// state machine and a receiver window: it must end with the application.

#include "QSkeletonDataController.h"
#include "applicationLifetimeCheck.h"

class tst_QSkeletonDataControllerLifetime : public QObject
{
    Q_OBJECT
private slots:
    void endsWithTheApplication() { applicationLifetimeCheck::verifyEndsWithTheApplication(); }
};

int main(int argc, char **argv)
{
    return applicationLifetimeCheck::testMain<tst_QSkeletonDataControllerLifetime,
                                              QSkeletonDataController>(argc, argv);
}

#include "tst_QSkeletonDataControllerLifetime.moc"
