#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testSupport {

/*!
 * Records every message logged while it lives (and passes none on), so a
 * test can look at texts, levels and source locations, or see that nothing
 * was logged at all.
 */
class messageRecorder
{
public:
    struct message
    {
        QtMsgType type;
        QString text;
        QString file;
        int line;
        QString category;
        // when it was logged, in milliseconds of the monotonic clock
        // (QElapsedTimer::msecsSinceReference())
        qint64 loggedAtMs;
    };

    messageRecorder();
    ~messageRecorder();

    QList<message> messages() const;
    //! Every message as "category: text", in order.
    QStringList lines() const;
    //! The messages of one type whose text starts with prefix.
    QList<message> matching(QtMsgType type, const QString &prefix) const;

private:
    Q_DISABLE_COPY(messageRecorder)
    QtMessageHandler m_previous;
};

} // namespace testSupport
