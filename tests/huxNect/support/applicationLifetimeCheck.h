#pragma once

#include <QApplication>
#include <QTest>

#include <functional>

/*!
 * Checks that a process-wide controller ends with the application that made
 * it. Only a child process can end its application while a test looks on, so
 * the test runs its own program again as the child: an application that
 * starts the controller with a receiver window, turns its event loop once and
 * ends.
 *
 * The test's main() is testMain(); its slot calls verifyEndsWithTheApplication().
 */
namespace applicationLifetimeCheck {

struct Controller
{
    //! makes the controller and gives it the receiver
    std::function<void(QWidget *receiver)> start;
    //! true once the controller was deleted
    std::function<bool()> isGone;
};

bool isChild(int argc, char **argv);

/*!
 * The child's whole run: exit code 0 when the controller ended with the
 * application, 1 when it outlived it, 2 when it went before the application
 * ended.
 */
int runChild(int argc, char **argv, const Controller &controller);

/*!
 * Runs the child (60 s at the most) and fails the running test unless it
 * exited normally with code 0.
 */
void verifyEndsWithTheApplication();

/*!
 * main() of a test of the singleton SingletonController (instance(),
 * setReceiver(), isSingletonNull()): the child's run when this process is the
 * child, else the slots of Test under an application.
 */
template<typename Test, typename SingletonController> int testMain(int argc, char **argv)
{
    if (isChild(argc, argv)) {
        const auto start = [](QWidget *receiver) {
            SingletonController::instance()->setReceiver(receiver);
        };
        return runChild(argc, argv, { start, &SingletonController::isSingletonNull });
    }
    QApplication application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace applicationLifetimeCheck
