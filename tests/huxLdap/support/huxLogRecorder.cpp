#include "huxLogRecorder.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex recorderMutex;
QStringList *activeMessages = nullptr;

} // namespace

huxLogRecorder::huxLogRecorder()
{
    QMutexLocker lock(&recorderMutex);
    activeMessages = &m_messages;
    m_previous = qInstallMessageHandler(&huxLogRecorder::record);
}

huxLogRecorder::~huxLogRecorder()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&recorderMutex);
    activeMessages = nullptr;
}

void huxLogRecorder::record(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&recorderMutex);
    if (activeMessages)
        activeMessages->append(QString::fromLatin1(context.category) + QLatin1String(": ")
                               + message);
}
