#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace testSupport {

/*!
 * A listening socket on 127.0.0.1 served by a thread of its own, so a test's
 * thread may block in a client call meanwhile. The serving function gets the
 * non-blocking listening socket and a flag it polls: once the flag is set it
 * returns. Deleting the object sets the flag, waits at most 5 s for the
 * function to return (warning when it does not) and closes the socket; a
 * class that serves through its own members declares this object last, so it
 * stops serving before those members go.
 */
class loopbackServerThread
{
public:
    using Serve = std::function<void(int listener, const std::atomic<bool> &stop)>;

    explicit loopbackServerThread(const char *name);
    ~loopbackServerThread();

    bool listen(Serve serve); // false when no port could be had
    quint16 port() const { return m_port; }

private:
    Q_DISABLE_COPY(loopbackServerThread)

    const char *m_name;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    std::unique_ptr<QThread> m_thread;
};

} // namespace testSupport
