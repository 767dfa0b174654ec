#pragma once

#include "IPacket.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QVariantList>

class QTcpSocket;

/*!
 * Records signals of objects that live in other threads. Each signal is
 * delivered to the test's thread (queued) and kept with its arguments, so
 * the test reads the log without racing the emitting thread.
 */
class signalLog : public QObject
{
    Q_OBJECT
public:
    template<typename Sender, typename... Args>
    void watch(Sender *sender, void (Sender::*signal)(Args...), const QString &name)
    {
        connect(sender, signal, this, [this, name](Args... args) {
            m_entries.append(qMakePair(name, QVariantList { QVariant::fromValue(args)... }));
        });
    }

    int count(const QString &name) const;
    //! Arguments of every recording of the signal, oldest first.
    QList<QVariantList> arguments(const QString &name) const;

private:
    QList<QPair<QString, QVariantList>> m_entries;
};

/*!
 * The session server's side of a client's two connections, scripted by the
 * test: it accepts connections on 127.0.0.1, keeps every byte each one sent
 * and tells the streams apart by their header packets.
 */
class scriptedServer : public QObject
{
    Q_OBJECT
public:
    explicit scriptedServer(int streamVersion, QObject *parent = nullptr);

    bool listen(quint16 port = 0);
    void close();
    quint16 port() const { return m_listener.serverPort(); }

    //! The connection whose header names the stream type; null before it arrived.
    QTcpSocket *connection(IPacket::e_StreamType type) const;
    //! Every byte the connection of that stream sent, its header first.
    QByteArray bytes(IPacket::e_StreamType type) const;
    //! The packets the connection of that stream sent, its header first.
    QList<IPacketSharedPointer> packets(IPacket::e_StreamType type) const;

    //! Writes the packets to the stream's connection in one piece.
    bool send(IPacket::e_StreamType type, const QList<const IPacket *> &packets);

    //! Parses every whole packet of bytes.
    static QList<IPacketSharedPointer> parse(const QByteArray &bytes, int streamVersion);

private:
    void accept();

    int m_streamVersion;
    QTcpServer m_listener;
    QHash<QTcpSocket *, QByteArray> m_received;
};
