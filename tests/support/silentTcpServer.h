#pragma once

#include "loopbackServerThread.h"

#include <QtGlobal>

#include <atomic>

namespace testSupport {

/*!
 * A TCP server on 127.0.0.1 that accepts every connection and never sends a
 * byte: a peer that hangs after the connect (a plain protocol waiting for an
 * answer, a TLS client waiting for the server's hello). What the clients send
 * is read and dropped. Accepting runs on a thread of its own, so the test's
 * thread may block in a client call meanwhile.
 */
class silentTcpServer
{
public:
    silentTcpServer();
    ~silentTcpServer();

    bool listen(); // false when no port could be had
    quint16 port() const { return m_serving.port(); }
    int acceptedConnections() const { return m_accepted.load(); }

private:
    Q_DISABLE_COPY(silentTcpServer)
    void serve(int listener, const std::atomic<bool> &stop);

    std::atomic<int> m_accepted { 0 };
    loopbackServerThread m_serving { "silentTcpServer" }; // last: stops before the rest goes
};

} // namespace testSupport
