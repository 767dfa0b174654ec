#pragma once

#include <QStringList>
#include <QtGlobal>

// Records every Qt message while it lives (and passes none on), so a test can
// check what was and was not logged. One at a time.
class huxLogRecorder
{
public:
    huxLogRecorder();
    ~huxLogRecorder();

    QStringList messages() const { return m_messages; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous;
    QStringList m_messages;
};
