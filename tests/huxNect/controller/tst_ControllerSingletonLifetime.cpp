// The two data controllers are process-wide singletons with timers, a state
// machine and a receiver window. Each case runs in a child process of this
// program, because only there can an application be ended while the test
// looks on.

#include "QSkeletonDataController.h"
#include "QVeltapTouchDataController.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
const char scenarioOption[] = "--run-application-with";

bool singletonIsGone(const QByteArray &controller)
{
    return controller == "skeleton" ? QSkeletonDataController::isSingletonNull()
                                    : QVeltapTouchDataController::isSingletonNull();
}

// An application that makes the controller, gives it a receiver, turns its
// event loop once and ends; exit code 0 when the controller ended with it.
int runApplicationWith(int argc, char **argv, const QByteArray &controller)
{
    {
        QApplication application(argc, argv);
        QWidget window;
        if (controller == "skeleton") {
            QSkeletonDataController::instance()->setReceiver(&window);
        } else {
            QVeltapTouchDataController::instance()->setReceiver(&window);
        }
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
        application.exec();
        if (singletonIsGone(controller))
            return 2; // went too early
    }
    if (singletonIsGone(controller))
        return 0;
    std::fputs("controller outlived the application\n", stderr);
    return 1;
}
} // namespace

class tst_ControllerSingletonLifetime : public QObject
{
    Q_OBJECT
private slots:
    void endsWithTheApplication_data();
    void endsWithTheApplication();
};

void tst_ControllerSingletonLifetime::endsWithTheApplication_data()
{
    QTest::addColumn<QString>("controller");
    QTest::newRow("skeleton data controller") << QStringLiteral("skeleton");
    QTest::newRow("hover data controller") << QStringLiteral("hover");
}

void tst_ControllerSingletonLifetime::endsWithTheApplication()
{
    QFETCH(QString, controller);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                { QString::fromLatin1(scenarioOption), controller });
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], scenarioOption) == 0)
        return runApplicationWith(argc, argv, argv[2]);
    QApplication application(argc, argv);
    tst_ControllerSingletonLifetime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ControllerSingletonLifetime.moc"
