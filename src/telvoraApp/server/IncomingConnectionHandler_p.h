#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

class HeaderPacket;
class IPacket;
class QEventLoop;
class QTcpSocket;
class huxRemoteWindowServer;
class huxRemoteWindowServerClient;
class huxRemoteWindowServerPrivate;

/*!
 * The thread of one accepted socket: adopts the descriptor, waits in its
 * event loop for the client's header packet (at most 30 s; nothing larger than
 * a header is buffered until then), pairs the socket by the client's UUID
 * with the client object in the server's table, lets the client object create
 * the stream's worker in this thread and then runs this thread's event loop
 * until the connection ends.
 *
 * Refused: a first packet that is not a header, a header without a client
 * UUID, a header without an admission secret the server was given (or with
 * one another client or connection used already), a second connection of the same stream type for
 * one client, an unknown stream type, a first packet announcing more than a header's size.
 * requestInterruption() with quit() stops the wait for the header; quit() ends
 * the event loop.
 *
 * The connection waits for its header from its acceptance until the header
 * came, the wait failed, or the server gave the wait up (giveUpHeaderWait(),
 * to make room for a newer connection): a connection given up is closed
 * unpaired and reported as a failure.
 *
 * A new client beyond the server's viewer limit finds the session full: its
 * input connection is sent quit reason 3 and closed for writing, and both of
 * its connections are held, their bytes dropped, until the client closes
 * them (at most RefusedClientLingerMs), so that the client reads the reason
 * before it sees either connection end.
 *
 * Owned by the server, which starts it and deletes it once it has finished.
 */
class IncomingConnectionHandler : public QThread
{
    Q_OBJECT
public:
    //! How long a refused client's connection is held open for it to close.
    static constexpr int RefusedClientLingerMs = 10000;

    IncomingConnectionHandler(qintptr socketDescriptor, huxRemoteWindowServerPrivate *serverState,
                              huxRemoteWindowServer *server, QObject *parent = nullptr);

    //! Whether the connection still waits for its header. Any thread.
    bool isAwaitingHeader() const;
    /*!
     * Whether the connection waits for its header and its peer has sent
     * something: bytes this thread has not read yet (its header may have
     * come, and only this thread has not got round to it), or any byte
     * before (a TLS client in the middle of its handshake). Any thread.
     */
    bool hasHeardFromPeer() const;
    /*!
     * Ends the wait for the header and closes the connection, from any
     * thread; it runs its course when the wait ended already. True when the
     * connection waits no more afterwards because of this call or because its
     * header arrived meanwhile; false when its wait had ended before.
     */
    bool giveUpHeaderWait();

protected:
    void run() override;

private:
    enum class Pairing { Paired, Refused, Interrupted, SessionEnding, SessionFull };
    enum class FirstPacket { Waiting, Received, Oversized, Missing, GivenUp };
    enum class HeaderWait { Awaited, GivenUp, Over };

    bool adoptSocket(QTcpSocket &socket);
    // Null when no header came (the failure is reported) or on interruption.
    std::unique_ptr<HeaderPacket> readHeader(QTcpSocket &socket);
    // Runs an event loop until the first packet came, announced more than a
    // header's size, or did not come in time, or the wait was given up;
    // Waiting when interrupted.
    FirstPacket waitForFirstPacket(QTcpSocket &socket, std::unique_ptr<IPacket> *packet);
    // The event loop of the wait, for giveUpHeaderWait(); false when the wait was given up already.
    bool enterHeaderWait(QEventLoop *loop);
    // The wait has ended with the outcome; GivenUp when it was given up and no packet came.
    FirstPacket leaveHeaderWait(FirstPacket outcome);
    // The wait ends, for whatever reason, when it has not already.
    void endHeaderWait();
    bool isAcceptableHeader(const HeaderPacket &header);
    // Finds or creates the client of the header's UUID and claims the stream.
    Pairing pairClient(const HeaderPacket &header, huxRemoteWindowServerClient **client);
    // Tells a client the session has no room for it (quit reason 3 on its
    // input connection) and holds the connection until the client closes it.
    void refuseForFullSession(QTcpSocket &socket, const HeaderPacket &header);
    // Drops what the peer sends until it closes the connection, the time
    // runs out or the thread is asked to stop.
    void lingerUntilPeerCloses(QTcpSocket &socket, int timeoutMs);
    // Undoes the claim of a stream whose wiring failed.
    void unpairClient(huxRemoteWindowServerClient *client, int streamType);
    // Tells the server, in its own thread, that this connection was given up.
    void reportFailure();
    // Whether a warning of the kind what (in the plural) about this
    // connection is logged: the server summarizes each peer's run of them.
    bool mayWarn(const char *what) const;

    const qintptr m_socketDescriptor;
    huxRemoteWindowServerPrivate *const m_serverState;
    huxRemoteWindowServer *const m_server;
    QString m_peer; // the peer's address, once the socket is adopted
    QString m_userName; // the user the header's secret was given for

    // Guards the state of the wait for the header, which the server's thread
    // reads and gives up.
    mutable QMutex m_headerWaitMutex;
    HeaderWait m_headerWait = HeaderWait::Awaited;
    QEventLoop *m_headerWaitLoop = nullptr; // while the wait runs
};
