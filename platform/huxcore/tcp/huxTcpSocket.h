#pragma once

#include "huxTcpCommand.h"
#include "huxTcpNode.h"
#include "huxcore_export.h"

#include <QAbstractSocket>
#include <QIODevice>
#include <QObject>
#include <QList>
#include <QScopedPointer>
#include <QSslConfiguration>
#include <QSslError>

class QSslSocket;
class QTcpSocket;
class huxPeerWarningSummary;
class huxTcpSocketPrivate;

/*!
 * A TCP connection that carries huxTcpCommand frames.
 *
 * Either connect to a node (connectToHost) or adopt a socket a QTcpServer
 * accepted (setSocket). Commands are written with writeCommand(); every
 * complete command that arrives is emitted as commandReceived(), or taken
 * with the blocking readCommand().
 *
 * Both peers must use the same IPC version: it is written into every frame,
 * and a frame carrying another version closes the connection. So does any
 * frame that breaks the wire format (see huxTcpFrameCodec_p.h): a length
 * over 1 MiB or below the header size, or a body that is not a JSON object.
 * Each such close logs one warning (or is counted for a summary, see
 * setPeerWarnings()) and ends with socketDisconnected().
 *
 * A received command is only well-framed; whether its fields are complete is
 * for the receiver to check with huxTcpCommand::isValid().
 *
 * Over TLS: connectToHostEncrypted() connects and runs the handshake, and
 * socketConnected() comes once the connection is encrypted; what the
 * handshake let through (the peer's certificate) is for the caller to check
 * before it writes. A QSslSocket adopted with setSocket() is read once its
 * handshake is done (a server starts it before handing the socket over).
 *
 * The object and its socket live in the thread that created the object.
 */
class HUXCORE_EXPORT huxTcpSocket : public QObject
{
    Q_OBJECT
public:
    explicit huxTcpSocket(QObject *parent = nullptr);
    ~huxTcpSocket() override;

    // 0..65535; 123 unless set
    void setIpcVersion(int version);

    // Where a close after a bad frame is counted before it is logged, so that
    // one peer's run of them is summarized. Not owned; without it each is logged.
    void setPeerWarnings(huxPeerWarningSummary *warnings);
    int ipcVersion() const;

    void connectToHost(const huxTcpNode &node, QIODevice::OpenMode mode = QIODevice::ReadWrite);
    // Connects for reading and writing and runs the TLS handshake with the
    // configuration; peerName is the name the peer's certificate is checked
    // against (with a configuration that verifies the peer).
    void connectToHostEncrypted(const huxTcpNode &node, const QString &peerName,
                                const QSslConfiguration &configuration);
    bool waitForConnected(int msecs);

    // Takes over a connected socket: it becomes a child of this object, and
    // a socket adopted before is deleted. Bytes that arrived before the
    // call are read on the next turn of the event loop.
    void setSocket(QTcpSocket *socket);

    bool isConnected() const;
    // The TLS socket (null for a plain connection), for checking its peer.
    QSslSocket *sslSocket() const;
    // The errors the last TLS handshake reported (empty when none or plain).
    QList<QSslError> sslErrors() const;
    void disconnectFromHost();
    // The text of the last socket error ("Connection refused", ...).
    QString errorString() const;

    // Writes one command. With flushNow the bytes are handed to the
    // operating system at once instead of at the next turn of the event
    // loop. False when the socket is not connected or the command is invalid
    // (nothing is written then).
    bool writeCommand(const huxTcpCommand &command, bool flushNow);

    // Blocks until a whole command arrives or msecs pass. A command read
    // here is not emitted as commandReceived(). False on a timeout, a closed
    // connection or a bad frame.
    bool readCommand(huxTcpCommand &command, int msecs);

signals:
    void socketConnected();
    void socketDisconnected();
    void socketError(QAbstractSocket::SocketError error);
    void commandReceived(const huxTcpCommand &command);

private:
    Q_DECLARE_PRIVATE(huxTcpSocket)
    QScopedPointer<huxTcpSocketPrivate> d_ptr;
};
