#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It may change without notice.
//

#include "IPacket.h"
#include "huxServerConnector.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class HeaderPacket;
class QObject;
class QTcpSocket;
class QTimer;

/*!
 * One of the client's two connections to the session server, as both of its
 * ends use it: the socket, opened with the header packet that names the
 * stream, and the read pass that takes one packet at a time.
 *
 * A burst of packets never blocks the owner's thread: each read takes one
 * packet and, while more may be buffered, asks for the next read on the next
 * pass of the event loop.
 *
 * The socket and the read timer are children of the owner, so they follow it
 * to its thread; every call is made on that thread.
 */
class huxServerStream
{
public:
    //! streamName starts the connector's log messages ("Input", "Video").
    huxServerStream(QObject *owner, const QString &streamName);

    //! -1 stands for the newest version.
    void setStreamVersion(int streamVersion);
    int streamVersion() const;

    //! The secret the header presents to the session server (from the broker).
    void setAdmissionSecret(const QByteArray &secret);

    //! How the session server's certificate is checked; the plain protocol unless set.
    void setTlsPeerCheck(const huxTlsPeerCheck &check);

    //! The error code (huxStandardMessages) a connection that ended so reports; 0 for none.
    static int errorCodeFor(huxServerConnector::Result result);

    //! Why the server's certificate was refused, after open() ended so.
    QString certificateRefusal() const { return m_certificateRefusal; }

    //! Whether the header was written.
    bool isConnected() const;

    /*!
     * Creates the socket, connects and writes the header (see
     * huxServerConnector). Once connected, onDisconnected runs when the
     * server closes the connection (the connector's own failed tries are
     * not reported), and readOne runs
     * on the owner's thread whenever data arrives or more may be buffered,
     * and once right away when the socket already holds data.
     */
    huxServerConnector::Result open(const QString &host, int port, const HeaderPacket &header,
                                    std::function<void()> readOne,
                                    std::function<void()> onDisconnected);

    //! The next packet, or null when none is complete yet or the connection is not open.
    std::unique_ptr<IPacket> takePacket();

    //! Writes and flushes the packet; a warning when it could not be written.
    void write(const IPacket &packet);

private:
    QObject *m_owner;
    QString m_streamName;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_readTimer = nullptr;
    int m_streamVersion = IPacket::latestStreamVersion();
    QByteArray m_admissionSecret;
    huxTlsPeerCheck m_peerCheck = huxTlsPeerCheck::plain();
    QString m_certificateRefusal;
    bool m_isConnected = false;
};
