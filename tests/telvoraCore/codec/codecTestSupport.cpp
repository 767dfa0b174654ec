#include "codecTestSupport.h"

#include <QMutex>
#include <QPainter>
#include <QProcess>

#include <cmath>
#include <limits>

namespace {

QMutex recordedMutex;
QList<messageRecorder::message> recorded;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker locker(&recordedMutex);
    recorded.append({ type, text, QString::fromUtf8(context.file), context.line,
                      QString::fromUtf8(context.category) });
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

namespace codecTest {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), qPrintable(process.errorString()));
        return false;
    }
    return true;
}

} // namespace codecTest
