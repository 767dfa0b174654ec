#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

/*!
 * A small HTTP/1.1 responder for the broker's monitoring: GET and HEAD of a
 * few fixed paths, one request per connection, each answer closing it.
 *
 * A request for one of the paths is handed on (requested()) and answered
 * when answer() gets its id, within answerDeadlineMs: else with 503. Any
 * other path gets 404, any other method 405, a request head longer than
 * maxRequestBytes 431, one that is no HTTP/1.x request 400. Its peers are
 * bounded: a connection whose request head has not come within
 * readDeadlineMs of its accepting is dropped (a peer that sends slowly
 * holds it no longer), and beyond maxConnections at once a new connection
 * is closed as it is accepted. Nothing a peer sends is logged.
 *
 * Threads: made and listen()ed in one thread, it may then be moved, with
 * its listening socket, to a thread of its own (moveToThread() before that
 * thread starts). requested() is emitted in its thread; answer() must be
 * called there, which a queued call (QMetaObject::invokeMethod with
 * Qt::QueuedConnection) from another thread does.
 */
class TELVORACORE_TEST_EXPORT huxMonitoringHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int maxRequestBytes = 4096;
        int readDeadlineMs = 5000;
        int maxConnections = 16;
        int answerDeadlineMs = 6000;
    };

    huxMonitoringHttpServer(const QStringList &paths, const Limits &limits,
                            QObject *parent = nullptr);
    ~huxMonitoringHttpServer() override;

    //! False, with errorString(), when it cannot listen there; port 0 picks a free one.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const;
    QHostAddress serverAddress() const;
    QString errorString() const;
    //! Connections held now (its thread only).
    int connectionCount() const { return int(m_connections.size()); }

    //! One line of text with its line feed, as the plain-text answers have it.
    static QByteArray plainText(const QString &line);

public slots:
    //! The answer to the request id; one that came too late is dropped.
    void answer(quint64 id, int status, const QByteArray &contentType, const QByteArray &body);

signals:
    //! A GET or HEAD of one of the paths: answer(id, ...) gives its answer.
    void requested(quint64 id, const QString &path);

private:
    struct Connection;
    void takeConnections();
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, int status, const QByteArray &contentType,
                 const QByteArray &body, const QByteArray &extraHeaders = QByteArray());
    void drop(QTcpSocket *socket);

    const QStringList m_paths;
    const Limits m_limits;
    QTcpServer *m_server;
    std::unordered_map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    QHash<quint64, QTcpSocket *> m_waiting; // requests handed on, by id
    quint64 m_nextId = 0;
};
