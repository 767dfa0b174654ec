// The hover data controller is a process-wide singleton with timers, a
// state machine and a receiver window: it must end with the application.

#include "QVeltapTouchDataController.h"
#include "applicationLifetimeCheck.h"

class tst_QVeltapTouchDataControllerLifetime : public QObject
{
    Q_OBJECT
private slots:
    void endsWithTheApplication() { applicationLifetimeCheck::verifyEndsWithTheApplication(); }
};

int main(int argc, char **argv)
{
    return applicationLifetimeCheck::testMain<tst_QVeltapTouchDataControllerLifetime,
                                              QVeltapTouchDataController>(argc, argv);
}

#include "tst_QVeltapTouchDataControllerLifetime.moc"
