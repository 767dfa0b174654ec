#include "huxTestProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QtDebug>

#include <csignal>
#include <sys/prctl.h>

namespace testSupport {

namespace {

QRegularExpressionMatch matchingLine(const QString &text, const QRegularExpression &pattern,
                                     int number)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int matches = 0;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch() && ++matches == number)
            return match;
    }
    return QRegularExpressionMatch();
}

QRegularExpressionMatch firstMatchingLine(const QString &text, const QRegularExpression &pattern)
{
    return matchingLine(text, pattern, 1);
}

// What each thread of a running process is doing, from gdb; empty without gdb.
QString threadStacks(qint64 processId)
{
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"),
              { QStringLiteral("-p"), QString::number(processId), QStringLiteral("-batch"),
                QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30") });
    if (!gdb.waitForFinished(60000)) {
        gdb.kill();
        gdb.waitForFinished(5000);
    }
    return QString::fromLocal8Bit(gdb.readAllStandardOutput());
}

QString lastLines(const QString &text, int count)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    return lines.mid(qMax(0, lines.size() - count)).join(QLatin1Char('\n'));
}

} // namespace

void huxChildProcess::setupChildProcess()
{
    // in the child, between fork and exec
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

huxTestProgram::~huxTestProgram()
{
    terminate();
}

bool huxTestProgram::start(const QString &program, const QStringList &arguments)
{
    // a program started again is watched afresh
    m_output.clear();
    m_errors.clear();
    m_process.setProcessEnvironment(m_environment);
    m_process.start(program, arguments);
    if (m_process.waitForStarted(10000))
        return true;
    qWarning() << program << "did not start:" << m_process.errorString();
    return false;
}

void huxTestProgram::readOutput()
{
    m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
}

QRegularExpressionMatch huxTestProgram::waitForLine(const QRegularExpression &pattern,
                                                    int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    forever
    {
        // whether it ended is read before its last output, so nothing written
        // just before the end is missed
        const bool ended = m_process.state() == QProcess::NotRunning;
        readOutput();
        for (const QString *text : { &m_errors, &m_output }) {
            const QRegularExpressionMatch match = firstMatchingLine(*text, pattern);
            if (match.hasMatch())
                return match;
        }
        if (ended || deadline.hasExpired())
            return pattern.match(QString());
        // the test's own event loop keeps running: a client may live in it
        QTest::qWait(20);
    }
}

int huxTestProgram::waitForExit(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    readOutput();
    if (m_process.state() != QProcess::NotRunning) {
        if (timeoutMs <= 0)
            return -1;
        // a test message is cut short: what the program was doing goes to the log
        qWarning().noquote() << m_process.program() << "did not end within" << timeoutMs
                             << "ms. Its last output:\n"
                             << lastLines(m_errors, 60) << "\nIts threads:\n"
                             << threadStacks(m_process.processId());
        return -1;
    }
    if (m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

void huxTestProgram::terminate()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    readOutput();
}

QString huxTestProgram::standardOutput()
{
    readOutput();
    return m_output;
}

QString huxTestProgram::standardError()
{
    readOutput();
    return m_errors;
}

QString huxTestProgram::output()
{
    readOutput();
    return m_output + m_errors;
}

QRegularExpressionMatch waitForFileLine(const QString &path, const QRegularExpression &pattern,
                                        int timeoutMs)
{
    return waitForFileLine(path, pattern, 1, timeoutMs);
}

QRegularExpressionMatch waitForFileLine(const QString &path, const QRegularExpression &pattern,
                                        int number, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    forever
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QRegularExpressionMatch match =
                matchingLine(QString::fromLocal8Bit(file.readAll()), pattern, number);
            if (match.hasMatch())
                return match;
        }
        if (deadline.hasExpired())
            return pattern.match(QString());
        QTest::qWait(50);
    }
}

void verifyCommandLine(const QString &program, const QStringList &arguments, int exitCode,
                       const QString &expectedText)
{
    huxTestProgram run;
    QVERIFY(run.start(program, arguments));
    const int exited = run.waitForExit(30000);
    const QString output = run.output();
    QVERIFY2(output.contains(expectedText), qPrintable(output));
    QCOMPARE(exited, exitCode);
}

bool runTool(const QString &program, const QStringList &arguments, int timeoutMs, QString *failure)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        const QString complaint =
            QStringLiteral("%1 %2 failed: %3 %4")
                .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(),
                     QString::fromLocal8Bit(process.readAllStandardError()));
        if (failure)
            *failure = complaint;
        else
            qWarning().noquote() << complaint;
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return true;
}

} // namespace testSupport
