#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testSupport {

/*!
 * A process that ends with the test that started it: should the test be
 * killed (its hang guard, a crash), the program gets SIGTERM rather than
 * living on and holding ports, locks or folders the next test needs.
 */
class huxChildProcess : public QProcess
{
protected:
    void setupChildProcess() override;
};

/*!
 * A program of the tree run by a test: started, watched line by line on its
 * standard output and error, and stopped (terminated, then killed) at the
 * latest when the runner goes.
 *
 * waitForLine() waits until its deadline for a matching line; it gives up
 * early only when the program has exited, never because the program was
 * quiet for a while (a busy machine may keep a starting program quiet for
 * seconds). It keeps the test's event loop running while it waits.
 */
class huxTestProgram
{
public:
    huxTestProgram() = default;
    ~huxTestProgram();

    void setEnvironment(const QProcessEnvironment &environment) { m_environment = environment; }
    QProcessEnvironment environment() const { return m_environment; }
    //! False (with a test warning) when the program did not start within 10 s.
    //! Output of an earlier run is forgotten.
    bool start(const QString &program, const QStringList &arguments);

    //! The first line of either channel (also one seen before) that matches;
    //! no match when the deadline passed or the program ended without one.
    QRegularExpressionMatch waitForLine(const QRegularExpression &pattern, int timeoutMs);
    //! Waits for the program to end; its exit code, or -1 when it did not end
    //! in time or crashed. A wait that runs out logs the program's last output
    //! and its threads' stacks; a wait of 0 only asks whether it still runs.
    int waitForExit(int timeoutMs);
    void terminate();

    QString standardOutput();
    QString standardError();
    //! Standard output followed by standard error.
    QString output();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

private:
    void readOutput();

    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    huxChildProcess m_process;
    QString m_output;
    QString m_errors;
};

/*!
 * Runs program with arguments until it ends, 30 s at the most, and checks
 * that its output holds expectedText and that it exited with exitCode (a
 * program still running then fails). A failed check fails the running test.
 */
void verifyCommandLine(const QString &program, const QStringList &arguments, int exitCode,
                       const QString &expectedText);

/*!
 * Runs an outside tool (cjpeg, ffmpeg, xdotool, ...) until it ends, timeoutMs
 * at the most. False, with the command and the tool's complaint as a warning
 * (or in *failure, when given, instead), when it did not start, did not end
 * in time, crashed or exited with a code other than 0.
 */
bool runTool(const QString &program, const QStringList &arguments, int timeoutMs = 30000,
             QString *failure = nullptr);

//! Waits for a line of a text file that matches; no match after the time.
QRegularExpressionMatch waitForFileLine(const QString &path, const QRegularExpression &pattern,
                                        int timeoutMs);
//! Waits for the number-th line (from 1) of a text file that matches; no match after the time.
QRegularExpressionMatch waitForFileLine(const QString &path, const QRegularExpression &pattern,
                                        int number, int timeoutMs);

} // namespace testSupport
