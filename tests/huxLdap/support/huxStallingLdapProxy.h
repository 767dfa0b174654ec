#pragma once

#include "loopbackServerThread.h"

#include <QtGlobal>

#include <atomic>

// A relay on 127.0.0.1 in front of an LDAP server that holds each of the
// server's answer messages for a while before passing it on: a slow but
// working directory. Bind answers and search answers (entries, references and
// the closing result) are held for delays of their own, each counted from the
// message's arrival, in the order they came. What clients send goes through at
// once. Relaying runs on a thread of its own, so the test's thread may block
// in a client call meanwhile. Set the delays before clients connect.
//
// With setRefuseStartTls(true) it answers StartTLS requests itself with a
// refusal (protocolError), as a directory without TLS does, and passes the
// rest on: a directory that cannot do StartTLS.
class huxStallingLdapProxy
{
public:
    explicit huxStallingLdapProxy(quint16 serverPort);
    ~huxStallingLdapProxy();

    void setBindAnswerDelay(int milliseconds) { m_bindDelayMs = milliseconds; }
    void setSearchAnswerDelay(int milliseconds) { m_searchDelayMs = milliseconds; }
    void setRefuseStartTls(bool refuse) { m_refuseStartTls = refuse; }

    bool listen(); // false when no port could be had
    quint16 port() const { return m_relaying.port(); }

private:
    Q_DISABLE_COPY(huxStallingLdapProxy)
    struct Connection;
    void relay(int listener, const std::atomic<bool> &stop);
    bool accept(int listener, Connection *connection);
    // Moves complete messages of the server's bytes into the held queue.
    void holdAnswers(Connection *connection) const;
    // Passes the client's complete messages on, answering StartTLS itself;
    // false when the server's side is gone.
    bool passRequests(Connection *connection) const;
    int delayOf(quint8 operation) const; // by the protocol operation's tag

    quint16 m_serverPort = 0;
    std::atomic<int> m_bindDelayMs { 0 };
    std::atomic<int> m_searchDelayMs { 0 };
    std::atomic<bool> m_refuseStartTls { false };
    // last: stops before the rest goes
    testSupport::loopbackServerThread m_relaying { "huxStallingLdapProxy" };
};
