#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxLoginCheck.h"
#include "telvoraCore_export.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

/*!
 * Runs the broker's login checks off its thread: each check() runs the
 * login check on a thread of the runner's own pool (at most
 * maxConcurrentChecks at once; further ones wait their turn), and its
 * verdict comes back to the runner's thread by a queued signal. A client
 * gets one verdict within deadlineMs of its check() however long the
 * directory takes: Unchecked once the deadline has passed, and a late
 * verdict is dropped. A check still waiting for a thread when its deadline
 * passes, or whose context is gone, never asks the directory.
 *
 * The destructor waits for the checks that run (each ends by itself, see
 * huxLoginCheck); the verdicts of those are dropped.
 *
 * Lives in the thread that made it.
 */
class TELVORACORE_TEST_EXPORT huxLoginCheckRunner : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const huxLoginCheck::Verdict &)>;

    huxLoginCheckRunner(std::shared_ptr<const huxLoginCheck> check, int deadlineMs,
                        int maxConcurrentChecks, QObject *parent = nullptr);
    ~huxLoginCheckRunner() override;

    int deadlineMs() const { return m_deadlineMs; }

    /*!
     * Checks the login. done runs in this object's thread, once, with the
     * verdict; never when context is destroyed first (the client left).
     */
    void check(QObject *context, const QString &userName, const QString &password, Done done);

private:
    struct Request;
    void finish(const std::shared_ptr<Request> &request, const huxLoginCheck::Verdict &verdict);

    const std::shared_ptr<const huxLoginCheck> m_check;
    const int m_deadlineMs;
    QThreadPool m_pool;
};
