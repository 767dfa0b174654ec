#pragma once

#include "huxcore_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QStringList>

class QProcess;
class huxProcessStarterPrivate;

/*!
 * Starts a program as a child process and watches it.
 *
 * With captureOutput, standard output and standard error are merged and
 * every complete line the program prints is emitted as one notify() (without
 * its line break), however the program's writes split it; an unterminated
 * last line is emitted when the program ends, before finished(). A line
 * longer than maxLineBytes() is emitted in pieces of at most that many bytes,
 * cut between characters, as soon as they are there: a program that writes
 * without line breaks holds no more than that in the starter. Lines are
 * decoded as UTF-8. Without captureOutput the program writes to this
 * process's own output channels.
 *
 * finished() is emitted once per started run: with the program's exit code,
 * or -1 when it crashed or was killed by a signal.
 *
 * The starter and its process live in the thread that created the starter.
 * Destroying a starter whose program still runs stops the program.
 */
class HUXCORE_EXPORT huxProcessStarter : public QObject
{
    Q_OBJECT
public:
    huxProcessStarter(const QString &name, const QString &programPath, bool captureOutput,
                      QObject *parent = nullptr);
    ~huxProcessStarter() override;

    //! 64 KiB: the longest text one notify() carries.
    static int maxLineBytes();

    QString name() const;
    QString programPath() const;

    // Starts the program and waits up to timeoutMs for it to run. False when
    // it could not be started in that time, or is already running.
    bool start(const QStringList &arguments, int timeoutMs);
    bool isRunning() const;

    // Asks the program to end (SIGTERM), waits up to graceMs, then kills it.
    // Blocks until the program has ended; finished() is emitted before it
    // returns.
    void stop(int graceMs = 3000);

    // The process; owned by the starter.
    QProcess *processInstance() const;

signals:
    void notify(const QString &text);
    void finished(int exitCode);

private:
    Q_DECLARE_PRIVATE(huxProcessStarter)
    QScopedPointer<huxProcessStarterPrivate> d_ptr;
};
