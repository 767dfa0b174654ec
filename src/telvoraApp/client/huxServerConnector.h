#pragma once

#include "huxTlsPeerCheck.h"
#include "telvoraApp_export.h"

#include <QAbstractSocket>
#include <QString>

class HeaderPacket;
class QTcpSocket;

/*!
 * Opens one of the client's two connections to the session server: tries to
 * connect, retrying for a while, and then writes the header packet that
 * names the stream.
 *
 * Each try waits up to TryTimeoutMs; a try that failed for another reason
 * than a time-out is followed by a pause of RetryPauseMs. No new try starts
 * once GiveUpAfterMs have passed since the first.
 *
 * Over TLS (a QSslSocket and a check that encrypts) each try connects and
 * runs the handshake, and the server's certificate is checked before the
 * header is written; a certificate that fails the check ends the tries at
 * once (trying again would not change it).
 *
 * Runs on the socket's thread and blocks the caller, but keeps that thread's
 * events flowing meanwhile; it gives up at once when the thread is asked to
 * stop (QThread::requestInterruption() or quit()).
 */
class TELVORAAPP_EXPORT huxServerConnector
{
public:
    static constexpr int TryTimeoutMs = 5000;
    static constexpr int RetryPauseMs = 5000;
    static constexpr int GiveUpAfterMs = 30000;

    enum Result {
        Connected,
        Failed, //!< logged as a warning
        Interrupted, //!< the thread was asked to stop
        CertificateRefused, //!< the server's certificate failed the check (logged as a warning)
    };

    //! streamName starts the log messages: "<name> socket connect failed".
    huxServerConnector(QTcpSocket *socket, const QString &streamName);

    //! How the server's certificate is checked; plain unless set (the socket must be a QSslSocket otherwise).
    void setTlsPeerCheck(const huxTlsPeerCheck &check);

    /*!
     * Whether a connected socket is joined to itself: a try to connect to a
     * local port nobody listens on, from that same port, ends so (TCP's
     * simultaneous open), and such a try must count as refused.
     */
    static bool isConnectedToItself(const QAbstractSocket &socket);

    //! Why the server's certificate was refused (after CertificateRefused).
    QString certificateRefusal() const { return m_certificateRefusal; }

    //! Connects (with low delay) and writes the header that names the stream.
    Result open(const QString &host, int port, const HeaderPacket &header, int streamVersion);

private:
    Result connectToServer(const QString &host, int port);
    //! Whether the connected socket's certificate passes the check (logged when not).
    bool isServerTrusted(const QString &host);
    //! Writes the header and flushes; false (logged) when it could not be written.
    bool sendHeader(const HeaderPacket &header, int streamVersion);

    enum WaitEnd { SocketSettled = 1, TimedOut, Stopped };
    WaitEnd wait(int msecs, bool untilSocketSettles);

    QTcpSocket *m_socket;
    QString m_streamName;
    QString m_lastErrorString;
    QString m_certificateRefusal;
    huxTlsPeerCheck m_peerCheck = huxTlsPeerCheck::plain();
};
