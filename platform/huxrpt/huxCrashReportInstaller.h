#pragma once

#include "huxrpt_export.h"

#include <QString>

/*!
 * Writes a crash report when the program dies of a fatal signal (SIGSEGV,
 * SIGBUS, SIGILL, SIGFPE, SIGABRT): the signal and a backtrace, into
 * "crash-<application>-<date>-<time>-<pid>.txt" in huxStorage::logDirectory().
 * The process then ends through the signal's default action, as it would
 * have without the report.
 *
 * The handler does only what is safe inside a signal handler: the report
 * file is opened by install() under a hidden name (the report's name with a
 * leading dot), the handler writes to it with write(2) and
 * backtrace_symbols_fd(3), runs on an alternate stack, so that a stack
 * overflow is reported too, and then renames it to the report's name: only a
 * crash leaves a visible file. The hidden file is removed when the installer
 * is destroyed, and when SIGTERM, SIGINT or SIGHUP ends the process (where
 * the program left these signals at their default action); one left by a
 * killed process is tidied away by the next install().
 *
 * One installer per process, created and destroyed in the main thread.
 */
class HUXRPT_EXPORT huxCrashReportInstaller
{
public:
    huxCrashReportInstaller();
    //! Restores the previous handlers.
    ~huxCrashReportInstaller();

    //! Opens the report file and installs the handlers; false (logged) when
    //! either fails, and nothing is installed then.
    bool install();
    bool isInstalled() const;
    //! The file a crash would be reported in; empty before install().
    QString reportFilePath() const;

private:
    Q_DISABLE_COPY(huxCrashReportInstaller)
    bool m_installed = false;
    QString m_reportFilePath;
};
