#pragma once

#include "huxapp_export.h"

#include <QString>

/*!
 * Start-up services of the suite's programs: the log and the framework's
 * meta-types. The command line is read with huxCommandLine::Parser.
 */
class HUXAPP_EXPORT huxApplication
{
public:
    /*!
     * Sends every message of the process to standard error and, appended, to
     * the file logFileName in huxStorage::logDirectory(); an empty name gives
     * "<application name>.log". Each line carries time, level, category and
     * text (see initializeConsoleLogging()). The file and its folder are the
     * user's alone (modes 0600 and 0700, made without following a link; see
     * huxFileSystemHelper::openPrivateFile()); when the file cannot be had
     * that way, messages go to standard error alone, after a warning. A
     * message logged while the program ends, after the file has been closed
     * (by the destructor of a static object), goes to standard error alone.
     * Call once, after the application object exists; thread-safe afterwards.
     */
    static void initializeLogging(const QString &logFileName);
    /*!
     * For programs that log to standard error alone (a service, or a program
     * whose output its parent keeps): every message in the suite's line,
     * "2026-12-15 02:48:52.227 W category: text", the same as
     * initializeLogging() writes. Debug messages only when debugMessages is
     * true; QT_LOGGING_RULES takes precedence, and QT_MESSAGE_PATTERN over
     * the line's format.
     *
     * Both send every message through huxLogText::withKeysHidden(): a key
     * such as an admission secret never reaches a log, whatever a line holds.
     */
    static void initializeConsoleLogging(bool debugMessages);
    //! The log file initializeLogging() writes to; empty before.
    static QString logFilePath();

    /*!
     * Gives a program started without XDG_RUNTIME_DIR (from a plain shell,
     * as a service) huxStorage::runtimeDirectory()'s private folder as that
     * variable, so that Qt, which asks for the folder as the application
     * object starts, neither warns nor makes a folder of its own. Call before
     * the application object exists; false when no such folder could be had
     * (said in the log).
     */
    static bool provideRuntimeDirectory();

    //! Registers the framework's types for queued connections.
    static void registerHuxMetaTypes();

private:
    huxApplication() = delete;
};
