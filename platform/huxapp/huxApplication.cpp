#include "huxApplication.h"

#include "huxFileSystemHelper.h"
#include "huxLogText.h"
#include "huxStandardMessages.h"
#include "huxStorage.h"
#include "huxTcpCommand.h"
#include "huxTcpNode.h"
#include "huxappLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>

#include <cstdio>

namespace {

// One line per message, for a person to read: the source of a message stays
// out of a user's log (QT_MESSAGE_PATTERN can ask for %{file}:%{line}).
const char LogPattern[] =
    "%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-debug}D%{endif}%{if-info}I%{endif}%{if-warning}W%{endif}"
    "%{if-critical}C%{endif}%{if-fatal}F%{endif} %{category}: %{message}";

// Messages come from any thread and at any time, also from the destructors of
// static objects while the program ends. The lock is a QBasicMutex, which has
// no destructor and so still works then.
QBasicMutex logMutex;
// The open log file and its path; null before initializeLogging() and once
// the file is gone at the end of the program. Guarded by logMutex.
QFile *logFile = nullptr;
QString openLogPath;

/*!
 * Owns the log file until the statics of the program are destroyed. Messages
 * logged later (by a static object's destructor) go to standard error alone.
 */
class huxLogFile
{
public:
    static huxLogFile &instance()
    {
        static huxLogFile file;
        return file;
    }

    ~huxLogFile()
    {
        const QMutexLocker lock(&logMutex);
        logFile = nullptr;
        openLogPath.clear();
    }

    // The log names hosts, sessions and users: it is its owner's alone, made
    // without following a link. The file is opened with the lock released
    // (the helper may warn), while no message reaches it.
    bool open(const QString &path)
    {
        {
            const QMutexLocker lock(&logMutex);
            logFile = nullptr;
            openLogPath.clear();
        }
        m_file.close();
        if (!huxFileSystemHelper::openPrivateFile(path, &m_file,
                                                  QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QMutexLocker lock(&logMutex);
        logFile = &m_file;
        openLogPath = path;
        return true;
    }

private:
    huxLogFile() = default;
    QFile m_file;
};

void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // whatever a line holds, a key (an admission secret) never reaches a log
    const QByteArray line =
        qFormatLogMessage(type, context, huxLogText::withKeysHidden(message)).toLocal8Bit() + '\n';
    const QMutexLocker lock(&logMutex);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    if (logFile && (logFile->write(line) != line.size() || !logFile->flush())) {
        // A full disc would lose every later line without a word. The handler
        // holds logMutex, so the note goes straight to standard error, which
        // gets every line from now on alone.
        const QMessageLogContext here(nullptr, 0, nullptr, lcHuxApp().categoryName());
        const QByteArray note =
            qFormatLogMessage(QtWarningMsg, here,
                              QStringLiteral("Cannot write the log file %1: %2; logging to "
                                             "standard error only")
                                  .arg(openLogPath, logFile->errorString()))
                .toLocal8Bit()
            + '\n';
        std::fwrite(note.constData(), 1, std::size_t(note.size()), stderr);
        std::fflush(stderr);
        logFile = nullptr;
    }
}

} // namespace

void huxApplication::initializeLogging(const QString &logFileName)
{
    qSetMessagePattern(QLatin1String(LogPattern)); // QT_MESSAGE_PATTERN still wins
    const QString name = logFileName.isEmpty()
        ? QCoreApplication::applicationName() + QStringLiteral(".log")
        : logFileName;
    const QString path = QDir(huxStorage::logDirectory()).filePath(name);
    const bool opened = huxLogFile::instance().open(path);
    qInstallMessageHandler(logMessage);
    if (!opened)
        qCWarning(lcHuxApp) << "Cannot open the log file" << path
                            << "; logging to standard error only";
}

void huxApplication::initializeConsoleLogging(bool debugMessages)
{
    qSetMessagePattern(QLatin1String(LogPattern)); // QT_MESSAGE_PATTERN still wins
    qInstallMessageHandler(logMessage);
    // rules from QT_LOGGING_RULES take precedence over these
    if (!debugMessages)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

QString huxApplication::logFilePath()
{
    const QMutexLocker lock(&logMutex);
    return logFile ? openLogPath : QString();
}

bool huxApplication::provideRuntimeDirectory()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return true;
    const QString folder = huxStorage::runtimeDirectory();
    return !folder.isEmpty() && qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

void huxApplication::registerHuxMetaTypes()
{
    qRegisterMetaType<huxTcpCommand>();
    qRegisterMetaType<huxTcpNode>();
    qRegisterMetaType<huxStandardMessages::eErrorCode>();
}
