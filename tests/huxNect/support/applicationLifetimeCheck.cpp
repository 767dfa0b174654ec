#include "applicationLifetimeCheck.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace applicationLifetimeCheck {

namespace {
const char childOption[] = "--run-application-once";
}

bool isChild(int argc, char **argv)
{
    return argc == 2 && qstrcmp(argv[1], childOption) == 0;
}

int runChild(int argc, char **argv, const Controller &controller)
{
    {
        QApplication application(argc, argv);
        QWidget window;
        controller.start(&window);
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
        application.exec();
        if (controller.isGone())
            return 2; // went too early
    }
    if (controller.isGone())
        return 0;
    std::fputs("controller outlived the application\n", stderr);
    return 1;
}

void verifyEndsWithTheApplication()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(childOption) });
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

} // namespace applicationLifetimeCheck
