#include "huxApplication.h"

#include "huxStandardMessages.h"
#include "huxStorage.h"
#include "huxTcpCommand.h"
#include "huxTcpNode.h"
#include "huxappLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

#include <cstdio>

namespace {

const char LogPattern[] =
    "%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-debug}D%{endif}%{if-info}I%{endif}%{if-warning}W%{endif}"
    "%{if-critical}C%{endif}%{if-fatal}F%{endif} %{category}: %{message}"
    "%{if-warning} [%{file}:%{line} %{function}]%{endif}"
    "%{if-critical} [%{file}:%{line} %{function}]%{endif}"
    "%{if-fatal} [%{file}:%{line} %{function}]%{endif}";

/*!
 * The process's log: every message goes to standard error and to the file.
 * Messages come from any thread; one lock keeps their lines whole.
 */
class huxLogSink
{
public:
    static huxLogSink &instance()
    {
        static huxLogSink sink;
        return sink;
    }

    bool open(const QString &path)
    {
        const QMutexLocker lock(&m_mutex);
        m_file.setFileName(path);
        return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }

    QString path() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_file.isOpen() ? m_file.fileName() : QString();
    }

    void write(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
        const QMutexLocker lock(&m_mutex);
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
        if (m_file.isOpen()) {
            m_file.write(line);
            m_file.flush();
        }
    }

private:
    mutable QMutex m_mutex;
    QFile m_file;
};

void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    huxLogSink::instance().write(type, context, message);
}

} // namespace

void huxApplication::initializeLogging(const QString &logFileName)
{
    qSetMessagePattern(QLatin1String(LogPattern)); // QT_MESSAGE_PATTERN still wins
    const QString name = logFileName.isEmpty()
        ? QCoreApplication::applicationName() + QStringLiteral(".log")
        : logFileName;
    const QString path = QDir(huxStorage::logDirectory()).filePath(name);
    const bool opened = huxLogSink::instance().open(path);
    qInstallMessageHandler(logMessage);
    if (!opened)
        qCWarning(lcHuxApp) << "Cannot open the log file" << path
                            << "; logging to standard error only";
}

QString huxApplication::logFilePath()
{
    return huxLogSink::instance().path();
}

void huxApplication::registerHuxMetaTypes()
{
    qRegisterMetaType<huxTcpCommand>();
    qRegisterMetaType<huxTcpNode>();
    qRegisterMetaType<huxStandardMessages::eErrorCode>();
}
