#pragma once

#include <functional>

class QWidget;

/*!
 * Checks that a process-wide controller ends with the application that made
 * it. Only a child process can end its application while a test looks on, so
 * the test runs its own program again as the child: an application that
 * starts the controller with a receiver window, turns its event loop once and
 * ends.
 *
 * The test's main() calls runChild() when isChild() says it is the child; a
 * test slot calls verifyEndsWithTheApplication().
 */
namespace applicationLifetimeCheck {

struct Controller
{
    std::function<void(QWidget *receiver)>
        start; //!< makes the controller and gives it the receiver
    std::function<bool()> isGone; //!< true once the controller was deleted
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

} // namespace applicationLifetimeCheck
