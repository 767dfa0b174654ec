#pragma once

#include <QObject>

class QSocketNotifier;

/*!
 * Turns SIGINT and SIGTERM into the Qt signal terminationRequested(),
 * delivered by the event loop of the thread that created the watcher.
 *
 * The signal handler only writes one byte into a socket pair; a
 * QSocketNotifier on the other end emits terminationRequested(). One watcher
 * per process.
 */
class huxTerminationSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit huxTerminationSignalWatcher(QObject *parent = nullptr);
    ~huxTerminationSignalWatcher() override;

    // False when the socket pair or the handlers could not be set up.
    bool isWatching() const;

signals:
    void terminationRequested(int signalNumber);

private:
    void onSignalByte();

    QSocketNotifier *m_notifier = nullptr;
};
