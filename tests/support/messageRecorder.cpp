#include "messageRecorder.h"

#include <QElapsedTimer>
#include <QMutex>

namespace testSupport {

namespace {

QMutex recordedMutex;
QList<messageRecorder::message> recorded;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 loggedAtMs = clock.msecsSinceReference();
    QMutexLocker locker(&recordedMutex);
    recorded.append({ type, text, QString::fromUtf8(context.file), context.line,
                      QString::fromUtf8(context.category), loggedAtMs });
}

} // namespace

messageRecorder::messageRecorder()
{
    QMutexLocker locker(&recordedMutex);
    recorded.clear();
    m_previous = qInstallMessageHandler(recordMessage);
}

messageRecorder::~messageRecorder()
{
    qInstallMessageHandler(m_previous);
}

QList<messageRecorder::message> messageRecorder::messages() const
{
    QMutexLocker locker(&recordedMutex);
    return recorded;
}

QList<messageRecorder::message> messageRecorder::matching(QtMsgType type,
                                                          const QString &prefix) const
{
    QList<message> result;
    const QList<message> all = messages();
    for (const message &m : all) {
        if (m.type == type && m.text.startsWith(prefix))
            result.append(m);
    }
    return result;
}

QStringList messageRecorder::lines() const
{
    QStringList result;
    const QList<message> all = messages();
    for (const message &m : all)
        result.append(m.category + QLatin1String(": ") + m.text);
    return result;
}

} // namespace testSupport
