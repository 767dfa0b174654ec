#pragma once

#include "loopbackServerThread.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace testSupport {

/*!
 * A TCP forwarder on 127.0.0.1 to a port of 127.0.0.1 (a database server's,
 * say) that can turn into a black hole, as a network does that drops every
 * packet to and from the target's address.
 *
 * Forwarding, each connection it accepts goes on to the target, bytes both
 * ways. With the black hole on, nothing more is forwarded on any connection
 * it holds (their peers wait for answers that never come), and the
 * connections it accepts meanwhile are never answered nor forwarded. With
 * the black hole off again, new connections are forwarded; the ones held
 * through the black hole are reset, as their peers' systems give up on them
 * after a black hole long enough.
 *
 * Unlike a network that drops packets, the forwarder's own system still
 * acknowledges what the peers send: their TCP keep-alives and user time-out
 * see a live peer, so a wait on a held connection ends only by a deadline of
 * the peer's own (or when the black hole ends).
 *
 * The forwarding runs on a thread of its own, so the test's waits never
 * stop it. setBlackHole() returns once that thread has taken the change.
 */
class tcpBlackHoleForwarder
{
public:
    explicit tcpBlackHoleForwarder(quint16 targetPort);
    ~tcpBlackHoleForwarder();

    bool listen(); // false when no port could be had
    quint16 port() const { return m_serving.port(); }
    //! False when the forwarding thread did not take the change within 5 s.
    bool setBlackHole(bool on);
    bool isBlackHole() const { return m_wanted.load(); }
    int acceptedConnections() const { return m_accepted.load(); }

private:
    Q_DISABLE_COPY(tcpBlackHoleForwarder)
    struct Link;
    void serve(int listener, const std::atomic<bool> &stop);
    void confirm(bool blackHole);

    const quint16 m_targetPort;
    std::atomic<bool> m_wanted { false };
    std::atomic<int> m_accepted { 0 };
    // the forwarding thread's state, handed to setBlackHole()
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_applied = false;
    loopbackServerThread m_serving { "tcpBlackHoleForwarder" }; // last: stops before the rest goes
};

} // namespace testSupport
