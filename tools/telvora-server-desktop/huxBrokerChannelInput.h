#pragma once

#include "huxChannelLineBuffer.h"
#include "huxSessionServerChannel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

/*!
 * The session server's end of the private channel from its broker (see
 * huxSessionServerChannel): a descriptor, standard input.
 *
 * readSessionMessage() waits, blocking, for the first message: it is called
 * before the application object exists, when nothing else could run. start()
 * then takes the later messages from the event loop as they come, reading
 * the descriptor without ever blocking (it is switched to non-blocking), and
 * emits admitRequested() for each admit message. Lines longer than the
 * channel's limit, messages of unknown types and unusable ones are skipped
 * with a warning; the end of the channel (the broker is gone) is logged once
 * and changes nothing else.
 *
 * Lives in the thread that calls start().
 */
class huxBrokerChannelInput : public QObject
{
    Q_OBJECT
public:
    explicit huxBrokerChannelInput(int descriptor, QObject *parent = nullptr);
    ~huxBrokerChannelInput() override;

    //! Waits up to timeoutMs for the session message. False, with *problem
    //! in one line for the log, when none came in time, the channel ended,
    //! or the first message is no usable session message.
    bool readSessionMessage(int timeoutMs, huxSessionServerChannel::Session *session,
                            QString *problem);
    //! Goes on reading from the event loop; needs the application object.
    void start();

signals:
    //! userName: the joining client's login; empty without one.
    void admitRequested(int admitId, const QByteArray &secret, const QString &userName);

private:
    // false at the channel's end or on a read error; appends what came to m_lines
    bool readAvailable();
    void onReadable();
    void handleLaterLine(const QByteArray &line);
    void reportDroppedLines();
    // once, when the channel has ended
    void reportEnd();

    const int m_descriptor;
    huxChannelLineBuffer m_buffer;
    int m_reportedDrops = 0;
    // lines read with the session message, taken by start()
    QList<QByteArray> m_lines;
    bool m_ended = false;
    QString m_endReason;
    QSocketNotifier *m_notifier = nullptr;
};
