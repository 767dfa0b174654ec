#pragma once

#include "telvoraApp_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QSize>
#include <QString>

class QAbstractSocket;
class QWidget;
class huxInputThreadWorkerPrivate;

/*!
 * Serves one client's input connection in the connection's thread.
 *
 * Reads the packets the client sends one at a time and replays keyboard,
 * mouse, wheel, touch and gesture packets as events posted to the served
 * window's widgets; the widget look-ups and the posting run in the served
 * window's (GUI) thread. Pings, window and study packets become signals. In
 * the other direction it writes the server's quit, cursor and viewer packets.
 *
 * Created, initialised and deleted in the connection thread; not owned by
 * anyone but that thread's end (deleteLater on QThread::finished).
 */
class TELVORAAPP_EXPORT huxInputThreadWorker : public QObject
{
    Q_OBJECT
public:
    // Neither the socket nor the window is owned. The window must outlive the
    // connection.
    huxInputThreadWorker(QAbstractSocket *socket, QWidget *servedWindow, QObject *parent = nullptr);
    ~huxInputThreadWorker() override;

    // The version packets are read and written at; set before initialize().
    void setSocketStreamVersion(int streamVersion);

signals:
    // The connection was found closed.
    void finished();
    // After each replayed keyboard, mouse, touch, wheel and gesture packet.
    void inputReceived();
    // After a quit packet was written and flushed, or the flush timed out.
    void quitReasonSent();
    void pingPacketReceived(qlonglong ts, float frameCount, float decodeTime);
    void windowPacketReceived(QSize sz);
    void studyPacketReceived(QString studyUid);

public slots:
    void initialize();
    // Blocks this thread until the quit packet has left, at most 30 s.
    void sendQuitReason(int reason);
    void sendCursorType(int type, int action);
    // Tells the client that a viewer joined or left its session.
    // The name goes to clients of ViewerPacket's name version on.
    void sendViewerChange(int change, int viewerCount, const QString &userName);

protected slots:
    void checkAndProcessPackets();

private:
    Q_DECLARE_PRIVATE(huxInputThreadWorker)
    QScopedPointer<huxInputThreadWorkerPrivate> d_ptr;
};
